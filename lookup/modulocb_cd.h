// The callbook module's messages for the CD libraries. CompruebaFormatoCB itself is
// declared with the module's state (modulocb.h).
//
// Every message here (but MensajeFalloBusqueda's) is one modal box with the critical icon, an OK button and the
// language text of "Atencion" as its title; the caller goes on once it is closed.
#pragma once

#include <QString>

namespace modulocb {

// A status of the RAC library (sCheckDatabaseFormat, sGetCallInfo): the library-error
// text, the code (a blank before one that is not negative), the code's meaning in
// brackets, and the advice to check the CD.
void MensajeErrorArcb(qint16 codigo);
// The same for a result of the HamCall library's LookupCallSign.
void MensajeErrorBuck(qint16 codigo);

// The language key of each code's meaning ("BRTErrorIndeterminado" for the codes the
// libraries do not name).
QString ClaveErrorArcb(qint16 codigo);
QString ClaveErrorBuck(qint16 codigo);

// A CD library (or a function in it) that could not be had during a lookup: the
// library-error text with the loader's reason, which names the library, and a line in
// the callbook trace. The lookup then ends as usual.
void MensajeLibreriaNoCargada();
// Any other failure raised while a source was asked: its number and description under
// the fixed title "Warning !", and a trace line.
void MensajeFalloBusqueda(int numero, const QString& descripcion);

}  // namespace modulocb
