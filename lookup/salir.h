// Bralto's plain program end: store the main window's place and state, close the
// workspaces, end the program. The main window's close, the DDE command "(EXIT)", the
// start-up's failures and the callbook checks end the program through it.
#pragma once

// Stores the window place and state, closes the workspaces and ends the program
// (fin::Termina, exit code 0).
[[noreturn]] void SalirPrograma();
// Stores the window place (unless minimized) in table Bralto and the window state in
// Configuracion2; nothing for a window that never showed. Every failure is ignored.
void FinBralto();
