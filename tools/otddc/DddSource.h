#pragma once
// The text form of a device-data file, as otddc compiles it. One statement
// a line; "#" starts a comment; texts are in double quotes ("\"" and "\\"
// inside).
//
//   title "TEXT"        version "Ver:1.0.1"      level 1280
//   device "TEXT"       module "otstr.dll"       (item 35, one line each)
//
// Records, in the order given. The level must come before them.
//
//   sizes ID W1 H1 W2 H2                      type 17: the two size pairs
//   paper ID "NAME" A C B [D] [code N] [duplex N]
//                                             type 10 over type-17 ids: the
//                                             paper code the device names the
//                                             paper by (none: 0, by its size);
//                                             both sides print: 0 never, 1
//                                             always (the default), 2 within
//                                             D's smallest and largest size
//   tray ID "NAME" [media N] [papers ID...] [feeds N...] [duplex 0|1]
//   papertype ID "NAME" [duplex 0|1]         type 5 (a tray by its number)
//                                             and type 6 (a paper type): its
//                                             media code, the papers it takes
//                                             with their feed codes, whether
//                                             both sides print (default 1)
//   feature TYPE ID "NAME" OPTION...          type 3 or 4; options by index
//   option TYPE ID "NAME" VALUE               type 13 or 14
//   font ID "FACE" "FAMILY" [data HEX]        type 11
//   font ID "FACE" "FAMILY" layout  LINE...  end
//                                             type 11, its font data laid out
//                                             from the lines below
//   record TYPE ID [cdd]  FIELD...  end       any type, field by field
//
// A name may be written ref M S "FILLER": string S of string module M.
// VALUE is one of: bool 0|1, number N, string "TEXT", word N, byte N,
// novalue TYPE. FIELD lines of a record: u8 N, u16 N, u32 N, text "TEXT",
// text ref M S "FILLER", text -, block HEX, data HEX, texts "A" "B"...,
// skip, list515 N..., list, and the VALUE forms. The "cdd" word or a
// trailing "cdd" on a shortcut line puts the record in the overlay.
//
// LINE of a font layout: id "HEX", aspect Y X, heights A B C (the
// descender is B - A + 1000, the line gap C - B), style ATTRIBUTE
// UNDERLINE STRIKEOUT, weight N [charset N] [pitchfamily N], avgwidth N
// maxwidth N, codes FIRST LAST default N break N (counted from FIRST),
// metric NAME N... (lowest capheight xheight strikebase italic superoffset
// suboffset supersize subsize underlinesize strikesize), widths N... (one
// per code from FIRST; none: a fixed pitch), kern CODE CODE AMOUNT,
// truetype "FACE"... (the TrueType faces the font stands for).

#include <istream>
#include <string>

#include "render/ddd/DddWriter.h"

namespace ottools {

// Reads the source into the writer; false with "LINE: reason" in error.
bool ParseDddSource(std::istream& in, Otrender::DddWriter& writer, std::string& error);

}  // namespace ottools
