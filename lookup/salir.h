// Bralto's plain program end: store the main window's place and state, close the
// workspaces, end the process. The main window's close, the DDE command "(EXIT)", the
// start-up's failures and the callbook checks end the program through it.
//
// Tests install a hook: SalirPrograma then does everything but ending the process, calls
// the hook and returns; the main window is marked as ended (WPrincipal::ProgramaTerminado)
// so that its callers go no further.
#pragma once

#include <functional>

// Stores the window place and state, closes the workspaces and ends the process.
void SalirPrograma();
// Stores the window place (unless minimized) in table Bralto and the window state in
// Configuracion2; nothing for a window that never showed. Every failure is ignored.
void FinBralto();

using GanchoSalir = std::function<void()>;
void PonGanchoSalir(GanchoSalir gancho);
