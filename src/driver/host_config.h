// Where ZEP finds and puts everything: the host directory from GTPATH, the
// default file names, the GT.CNF directory keys, the command-line options
// and the check that every required input file exists.
//
// Every composed path is held in a PathText, so a long host directory works;
// a name or value longer than its field is cut at the field's width.
#pragma once

#include "echotable/echo_record.h"
#include "platform/env.h"
#include "state/run_state.h"

namespace zep {

// gtpath from the environment variable GTPATH: the value in upper case (a to
// z), ending in a backslash. A value without a drive letter is a Linux path
// (a relative one counts as Env::MapPath counts it): inside a ZEP_DRIVE_X
// directory it becomes the DOS path it stands for ("/srv/bbs/c/gt" with
// ZEP_DRIVE_C=/srv/bbs/c is "C:\GT\"); outside every one it is the Linux
// directory it reaches, ending in "/". Without GTPATH, gtpath stays empty.
void GetGTpath(RunState& rs, Env& env);

// GetGTpath, then the host directory's drive, when it names one, becomes
// the default drive: a path of the host that names no drive ("BB=\\BULL")
// is on that drive, as DOS takes it.
void SetHostDirectory(RunState& rs, Env& env);

// The three routing names become gtpath + "ROUTING.BBS"; ZEPfile and
// ZEPErrFile become the "BB=" and "LO=" directories of GT.CNF (or gtpath
// when the key is missing or NONE) + "ZEP.BBS" and "ZEPERR.LOG".
void SetFiles(RunState& rs, Env& env);

// Looks up the three-character key `option` ("BB=", "LO=", "DD=") in
// gtpath + "GT.CNF", read in pieces of at most 79 characters. The first
// piece that begins with the key (letter case ignored) gives its first word,
// without the key and in upper case, to `getfile`. Otherwise, and when the
// file is missing or cannot be read, `getfile` keeps what it held. Says
// which file it reads, and when it is missing.
void GetGTcnf(RunState& rs, Env& env, const char* option, string80& getfile);

// First option pass: a word "/R:name" (any case) sets RoutFile,
// RoutInstFile and MessDistFile to gtpath + NAME. `option` is one writable
// command-line word; a word that is no "/R:" is left alone. A word that is
// none of the five options is named in a warning (this pass sees every word
// as given).
void CheckOptions(RunState& rs, Env& env, char* option);

// Second option pass: "/I:name" sets RoutInstFile, "/M:name" MessDistFile
// (both gtpath + NAME), "/D:number" sets Days (clamped to -32768..32767),
// "/B:name" sets ZEPfile to the "DD=" directory of GT.CNF + NAME when there
// is one. Other words are ignored. A "/D:" whose value holds no number,
// more than a number, or a number below 1 still sets Days, with a warning
// that names the word and the days it counts as.
void CheckOptions2(RunState& rs, Env& env, char* option);

// Tests the required input files (the routing file or its two section
// files, ECHOLIST.BBS and GBAG.LOG in the host directory), reports each
// missing one and sets FileChecks to 1 if any is missing. All tests run.
void CheckFileAccess(RunState& rs, Env& env);

}  // namespace zep
