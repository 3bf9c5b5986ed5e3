#pragma once
// Registers every document kind, dialog and command the libraries above the shell bring: what
// the program does before its window is made, and what whole-program tests do the same way.
void RegisterVistrelKinds();
