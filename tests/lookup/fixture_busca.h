// The main window started on a demo program folder, with a callbook of our own making
// chosen as its source: a search is typed and pressed as the user does it.
#pragma once

#include "callbooks/callbook_api.h"
#include "callbooks/callbookwriter.h"
#include "lookup/libcallbook_pruebas.h"
#include "lookup/modulocb.h"
#include "lookup/modulocb_cd.h"
#include "lookup/registros.h"
#include "tests/lookup/fixture_ventana.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>

#include <map>

using namespace callbookwriter;

class BuscaTest : public VentanaTest {
protected:
    void SetUp() override {
        VentanaTest::SetUp();
        libcallbook::ReiniciaEstado();
        registros::ReiniciaModule1();
    }
    void TearDown() override {
        VentanaTest::TearDown();
        libcallbook::ReiniciaEstado();
        registros::ReiniciaModule1();
    }

    // The started window with this source; the callbook trace goes to the test folder.
    WPrincipal& Fuente(const QString& cb, const QString& driveCD, const QString& origen = "CD") {
        Abierta();
        modulocb::EstadoCB& e = modulocb::Estado();
        e.CB = cb;
        e.DriveCD = driveCD;
        e.Origen = origen;
        modulo::Estado().TraceActivo = true;
        modulo::Estado().CarpetaTrace = dir.path() + "/";
        return *w;
    }

    // Types the callsign into the box and presses the search button. Whatever the path,
    // the lookup must end with the end marker and the callsign box back in place.
    void Busca(const QString& indicativo) {
        w->TBIndicativo->setText(indicativo);
        Pulsa();
    }
    void Pulsa() {
        w->CBAceptar->click();
        EXPECT_EQ(w->TBFinBusqueda->text(), "SI");
        EXPECT_TRUE(w->TBIndicativo->isVisible());
        EXPECT_FALSE(w->LBuscando->isVisible());
        EXPECT_EQ(w->BEMail->isEnabled(), !w->TBeMail->text().isEmpty());
    }
    // The same callsign once more as a new lookup (the callbook may have changed).
    void Repite() {
        w->UltimoIndicativo.clear();
        Pulsa();
    }

    // A result box's text by its name, as the logging program reads it.
    QString Caja(const QString& nombre) const {
        if (const QWidget* caja = w->findChild<QLineEdit*>(nombre)) return WPrincipal::TextoCaja(caja);
        if (const QWidget* caja = w->findChild<QPlainTextEdit*>(nombre)) return WPrincipal::TextoCaja(caja);
        ADD_FAILURE() << "no box " << nombre.toStdString();
        return {};
    }
    // Each box of the table holds its text.
    void EsperaCajas(const std::map<QString, QString>& cajas) const {
        for (const auto& [nombre, texto] : cajas) EXPECT_EQ(Caja(nombre), texto) << nombre.toStdString();
    }
    // The grid's data rows, as "manager|remark|date".
    QStringList FilasManager() const {
        QStringList filas;
        for (int f = 1; f < w->FilasGrid(); ++f)
            filas << w->TextoGrid(f, 0) + "|" + w->TextoGrid(f, 1) + "|" + w->TextoGrid(f, 2);
        return filas;
    }

    // Any message box shown in the lookup is answered OK; what the window showed then is
    // noted, to see the busy display from inside the lookup.
    struct DuranteMensaje {
        bool buscando = false, indicativoOculto = false;
    };
    DuranteMensaje durante;
    void AceptaMensajes() {
        script->Fallback([this](const prompt::Recorded&) -> std::optional<QString> {
            durante.buscando = w->LBuscando->isVisible();
            durante.indicativoOculto = w->TBIndicativo->isHidden();
            return QString("OK");
        });
    }

    // A new lookup of the same callsign against another callbook folder shows one
    // critical message with this text while the busy label is up.
    void EsperaMensajeDeEstado(const QString& drive, const QString& texto) {
        modulocb::Estado().DriveCD = drive;
        const size_t antes = script->Prompts().size();
        durante = {};
        Repite();
        ASSERT_EQ(script->Prompts().size(), antes + 1) << drive.toStdString();
        const prompt::Message& m = script->Prompts()[antes].message;
        EXPECT_EQ(m.text, texto);
        EXPECT_EQ(m.icon, prompt::Critical);
        EXPECT_EQ(m.buttons, prompt::OKOnly);
        EXPECT_EQ(m.title, "Attention");
        EXPECT_TRUE(durante.buscando && durante.indicativoOculto) << "the busy label shows while the lookup runs";
    }

    // Overwrites bytes of a file in place.
    static void Parchea(const QString& fichero, qint64 en, const QByteArray& bytes) {
        QFile f(fichero);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(en));
        f.write(bytes);
    }
    static QByteArray Le32(quint32 v) {
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i) b[i] = char((v >> (8 * i)) & 0xFF);
        return b;
    }
    // Where the first index entry's record length lies: header 32 bytes, key 16, offset 4.
    static constexpr qint64 kLongitudPrimera = 32 + 16 + 4;

    static constexpr const char* kCRLF = "\r\n";
};
