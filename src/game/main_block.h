// The game's main block: start-up, the menu loop and the closing screen. Never returns.
#pragma once

[[noreturn]] void GameMain();
