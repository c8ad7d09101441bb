// The drop-file readers, one per format. Each fills the caller's fields of CallerInfo from the
// file the BBS left in DropFilePath and changes nothing else; a file that cannot be opened ends
// the program through FatalStartupError with the reader's message. ReadDropFile chooses one by
// BbsKind.
#pragma once

void ReadDorinfo();   // DORINFOn.DEF: Quick, Rbbs, Dorinfo1
void ReadDoorSys();   // DOOR.SYS
void ReadChainTxt();  // CHAIN.TXT: Wwiv
void ReadSfDoors();   // SFDOORS.DAT: Spitfire
void ReadJumper();    // JUMPER.DAT: TwoAm
void ReadTriBbs();    // TRIBBS.SYS
void ReadInfoBbs();   // INFO.BBS: Phoenix
void ReadPcb12();     // PCBOARD.SYS, version-12 layout
void ReadPcb15();     // PCBOARD.SYS, 14/15 layout: Pcb14, and Pcb15 with its RIP flag
void ReadDoor32();    // DOOR32.SYS
