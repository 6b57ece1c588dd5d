#pragma once
// Job and page control: the steps of a job (start of document, output,
// the job's begin with its header, page starts, end and abort) and the
// lazy page start that every drawing call goes through. Pages start at
// their first drawing call: the start-of-page hook only marks one pending.
// Steps answer 0 or -1 unless said otherwise.

#include <windows.h>

#include "render/base/EnginePdev.h"

namespace Otrender {

int JobStartDoc(EnginePdev* context, HANDLE printer);
int JobOpenOutput(EnginePdev* context, LPCWSTR documentName);
int JobBeginJob(EnginePdev* context);
int JobStartPage(EnginePdev* context);
int JobEnsurePageStarted(EnginePdev* context);
int JobEndDoc(EnginePdev* context);
int JobAbortDoc(EnginePdev* context);
// A marked job's work file, opened as the stream's sink when the job begins
// (0 for a job that is not marked), and its hand-over to the marking module
// once the job is written (0 for no work file).
int JobOpenMarkingFile(EnginePdev* context);
int JobMarkDocument(EnginePdev* context);
// 0 or 1.
int JobIsStampDrawing(EnginePdev* context);
int JobSetStampMode(EnginePdev* context, int on, int target);

// The engine's part of the job hooks, after their PDEV object's part:
// TRUE or FALSE as the hooks answer (an invalid context sets
// ERROR_INVALID_PARAMETER).
BOOL JobDocumentStarted(EnginePdev* context, LPCWSTR documentName, DWORD jobId);
BOOL JobPageStartRequested(EnginePdev* context);
BOOL JobPageSent(EnginePdev* context);
// FALSE with the error set when the end or the abort of the job failed, so
// that an empty or partial job is not taken for printed.
BOOL JobDocumentEnded(EnginePdev* context, FLONG flags);

// Page records: the page begin written straight out (with the page
// colour operator and the job summary's page record), and the colour-mode
// byte of a replayed sheet side from its page and the other page of the
// side (bit 15 set: none) under the job's colour kind.
int PageBeginDirect(EnginePdev* context, uint8_t colorKind, uint8_t second, uint8_t paperCode, float width,
                    float height, int32_t orientation);
int PageSelectColorMode(EnginePdev* context, uint8_t& byte, uint16_t page, uint16_t secondPage, int32_t kind);

// The output file of a stored document, added as the stream's second sink.
int JobMakeOutputFileName(EnginePdev* context);
// The same for a folder and save name given: the name must be a plain file
// name and the folder an absolute local path, the whole path at most 260
// characters; else -1 and nothing is made.
int JobMakeOutputFile(EnginePdev* context, LPCWSTR folder, LPCWSTR name);
// 1 when the escapes may change the layout property, 0 when the feature's
// "*CustomizeFlag:" forbids it.
int JobIsLayoutChangeAllowed(EnginePdev* context, WORD propertyId);
// Only the whole word "NotChange" forbids it.
bool CustomizeFlagForbidsChange(const char* flag);
// Copies a narrow text into a field of `size` bytes, cut to size - 1; 0
// when the flag is 0 or an argument is missing.
int EscCopyString(int flag, const char* text, size_t size, char* field);
// The page-colour kind of the job settings as the escapes answer it.
int JobGetPageColorCode(EnginePdev* context);

// The temporary file of property 375, deleted at the end of a job: only a
// regular file (not a link) directly inside the job owner's temporary
// folder; 0 deleted or nothing to delete, -1 refused or failed.
int JobDeleteTemporaryFile(LPCWSTR path);

// Frees the job's output stream and resources and clears its page state
// (on a disable, or a reset that leaves the old context).
void JobCloseOutput(EnginePdev* context);

}  // namespace Otrender
