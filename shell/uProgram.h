#pragma once
class TVistrelApplication;

// Program block of Vistrel: single-instance hand-over, the main window and the event loop.
int RunVistrel(TVistrelApplication& app);
