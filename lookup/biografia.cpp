// The biography page and the station's picture of the last on-line answer, fetched by
// TimerBio after the lookup has ended.
#include "lookup/enlace_dde.h"
#include "lookup/enlinea.h"
#include "lookup/modulocb.h"
#include "lookup/wprincipal.h"
#include "platform/fichero.h"
#include "platform/inet.h"
#include "platform/navegador.h"
#include "platform/paths.h"
#include "platform/twips.h"
#include "shared/modulo.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTimer>

#include <cmath>

namespace {

// The service's activity page the biography links to; its frame is not wanted.
const QString PaginaActividad = QStringLiteral("https://callbook.example.net/activity");
const QString MarcoAlto = QStringLiteral("<iframe align=\"top\" frameborder=\"0\" height=\"415\"");
const QString MarcoCerrado = QStringLiteral("<iframe align=\"top\" frameborder=\"0\" height=\"0\" scrolling=\"yes\"");

// Error numbers of the old runtime for the picture's own steps.
constexpr int ErrAccesoFichero = 75;
constexpr int ErrImagenNoValida = 481;

void TrazaError(int numero, const QString& descripcion) {
    modulo::TraceCallbook("Error" + modulo::NumeroEnTexto(numero) + ". " + enlinea::Enmascara(descripcion));
}

}  // namespace

QString enlinea::LimpiaPagina(QString pagina) {
    pagina.replace(PaginaActividad, QString(), Qt::CaseInsensitive);
    pagina.replace(MarcoAlto, MarcoCerrado, Qt::CaseInsensitive);
    return pagina;
}

void WPrincipal::TimerBio_Timer() {
    TimerBio->stop();
    // Its downloads wait with the event loop running: a lookup asked for meanwhile waits
    // for them, or it would meet the busy control and its picture could follow this one's.
    const EnlaceDDE::BusquedaEnCurso enCurso(*this);
    // The results emptied while a download waited: what it brings belongs to no station shown.
    const int vaciados = ResultadosVaciados;
    const auto caducado = [&] { return ResultadosVaciados != vaciados; };
    const modulocb::EstadoCB& cb = modulocb::Estado();

    if (!cb.UrlBio.isEmpty() && !cb.SesionQrz.isEmpty()) {
        const QString plantilla = modulo::TextoURL("UrlQrzBioNew");
        const QString caja = TBIndicativo->text();
        modulo::TraceCallbook("Just about to load page " + enlinea::PreparaURL(plantilla, QString(), caja, true));
        QString pagina;
        try {
            pagina = Inet1.OpenURL(enlinea::PreparaURL(plantilla, QString(), caja));
        } catch (const inet::InetError& e) {
            WebBio->setHtml(QString());
            Refresca();
            TrazaError(e.Number, e.Description);
            return;
        }
        if (caducado()) return;
        if (pagina.isEmpty()) {
            modulo::TraceCallbook("No answer received");
        } else {
            modulo::TraceCallbook("Received answer=" + enlinea::Enmascara(pagina));
            WebBio->MuestraHtml(enlinea::DecodeUTF8(enlinea::LimpiaPagina(pagina)));
            WebBio->document()->setDefaultFont(QFont(QStringLiteral("Arial"), 10));
        }
    }

    if (cb.UrlImagen.isEmpty()) return;
    modulo::TraceCallbook("Just about to send " + enlinea::Enmascara(cb.UrlImagen));
    try {
        // Only http and https: the control refuses any other address.
        const QByteArray bytes = Inet1.OpenURLBytes(cb.UrlImagen);
        if (caducado()) return;
        // Only a picture replaces the file, whole; a link at its name is replaced, not followed.
        const QImage imagen = QImage::fromData(bytes);
        if (imagen.isNull()) throw inet::InetError(ErrImagenNoValida, QStringLiteral("Invalid picture"));
        if (const int error = fichero::Sustituye(paths::CarpetaPrograma() + "/qrz.jpg", bytes))
            throw inet::InetError(ErrAccesoFichero, "Path/File access error (" + fichero::DescripcionError(error) + ")");
        const QPixmap foto = QPixmap::fromImage(imagen);
        Picture1->setPixmap(foto);
        twips::Pon(Picture1, {twips::De(Picture1).Left, twips::De(Picture1).Top, paths::TwipsFromPixels(foto.width()),
                              paths::TwipsFromPixels(foto.height())});
        Imagen->setPixmap(foto);
        const twips::Medidas m = twips::De(Imagen);
        const twips::Medidas p = twips::De(Picture1);
        twips::PonWidth(Imagen, int(std::lround(double(m.Height) * p.Width / p.Height)));
        Imagen->show();
        Imagen->update();
    } catch (const inet::InetError& e) {
        Imagen->hide();
        Refresca();
        TrazaError(e.Number, e.Description);
    }
}
