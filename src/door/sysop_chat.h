// A typed conversation between the sysop and the caller in rows 19..24 of the caller's screen.
#pragma once

void SysopChat();
void ChatNewLine(bool wrap);
