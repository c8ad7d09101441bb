// The caller's part of the record: the drop file that BbsKind names, or the local logon or the
// maintenance run for the two kinds without one.
#pragma once

// Clears BaudRate, runs the reader or logon for BbsKind (nothing for a kind without one), then
// upper-cases the caller's names, derives AnsiEnabled and caps TimeLeft at MaxTime.
void ReadDropFile();

// The sysop plays at the local keyboard: a box, the name prompt (empty for the sysop's own
// name) and, when only one word was typed, the last-name prompt. The first command-line
// argument, when it is a positive number, is the node.
void LocalLogon();
// How the local logon ends when no key can come any more (the sysop's terminal hung up, or there
// is none): door start-up makes it the end of a lost carrier, as every key wait of a local run
// ends then. Unset, the run simply ends with status 0.
extern void (*LocalKeyboardGone)();

// Started with /F or /H: SYSTEM MAINTENANCE, locally, with nothing shown or read.
void MaintenanceRun();
