#pragma once
// otprint ticket: a printer's settings as a print ticket, and a ticket
// merged into them, through the print core's print-ticket API.

#include <string>
#include <vector>

#include <windows.h>

namespace otprint {

// The print ticket of `devmode` on the printer, indented; false with the
// reason.
bool TicketOfDevmode(const WString& printerName, const std::vector<BYTE>& devmode, bool printerScope,
                     std::string& ticket, std::string& error);

// The devmode that the ticket text makes over the scope's settings; false
// with the reason ("line N: ..." for a ticket that is not valid).
bool DevmodeOfTicket(const WString& printerName, const std::string& ticketText, bool printerScope,
                     std::vector<BYTE>& devmode, std::string& error);

// The ticket text indented two spaces a level; the text unchanged when it
// is no XML.
std::string IndentTicket(const std::string& text);

}  // namespace otprint
