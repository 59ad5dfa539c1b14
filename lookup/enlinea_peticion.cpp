// The on-line requests' settings: the transfer control's proxy.
#include "lookup/modulocb.h"
#include "lookup/wprincipal.h"

void WPrincipal::AplicaProxy() {
    const modulocb::EstadoCB& cb = modulocb::Estado();
    if (cb.UsarProxy) {
        Inet1.AccessType = inet::icNamedProxy;
        Inet1.Proxy = cb.Proxy + ":" + QString::number(cb.Puerto);
    } else {
        Inet1.AccessType = inet::icDirect;
        Inet1.Proxy = QString();
    }
}
