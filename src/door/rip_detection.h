// Asks the caller's terminal whether it speaks RIP graphics.
#pragma once

bool DetectRip();
