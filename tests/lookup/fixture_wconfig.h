// The data-source dialog over the started main window, with drives of the test's own:
// folders of the test laid out as the three CD callbooks lay theirs out, a drive with
// nothing on it and one whose mount point has gone (a disc taken out). No secret store
// answers unless a test starts one, and the password file goes to the test folder.
#pragma once

#include "lookup/clave_enlinea.h"
#include "lookup/wconfig.h"
#include "platform/secretos.h"
#include "platform/unidades_pruebas.h"
#include "tests/lookup/fixture_ventana.h"

#include <QCheckBox>
#include <QDir>
#include <QRadioButton>

class WConfigTest : public VentanaTest {
protected:
    std::unique_ptr<testsupport::EnvVar> sinBus, configuracion;
    QString rac, qrz, ham, vacio, roto, respaldo;  // mount points
    std::unique_ptr<WConfig> d;
    int esperaAntes = 0;

    void SetUp() override {
        VentanaTest::SetUp();
        // No session bus: no secret store answers, whatever the machine has.
        sinBus = std::make_unique<testsupport::EnvVar>(
            "DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir.file("sin-bus")).toUtf8());
        configuracion = std::make_unique<testsupport::EnvVar>("XDG_CONFIG_HOME", dir.file("config").toUtf8());
        esperaAntes = std::exchange(secretos::EsperaMs(), 10000);

        rac = Carpetas("rac", {"DATA", "rac/data", "METADATA/DATA", "ODATA", "vacia"});
        qrz = Carpetas("qrz", {"callbk", "otra/honda"});
        ham = Carpetas("ham", {"hamcall/HAM0", "otra/ham0", "sin"});
        vacio = Carpetas("vacio", {"algo"});
        roto = dir.file("roto");
        respaldo = Carpetas("raiz", {"home"});
        unidades::PonFuenteMontajes([this] {
            return std::vector<unidades::Unidad>{{ham, ""},   {qrz, "QRZCD"}, {rac, "RAC2003"},
                                                 {respaldo, ""}, {roto, "EXPULSADO"}, {vacio, "VACIO"}};
        });
    }
    void TearDown() override {
        d.reset();
        unidades::PonFuenteMontajes(nullptr);
        VentanaTest::TearDown();
        configuracion.reset();
        sinBus.reset();
        secretos::EsperaMs() = esperaAntes;
    }

    // A drive of the test: its folder with these subfolders.
    QString Carpetas(const QString& nombre, const QStringList& subcarpetas) {
        const QString raiz = dir.file("unidades/" + nombre);
        for (const QString& s : subcarpetas) EXPECT_TRUE(QDir().mkpath(raiz + "/" + s));
        QDir().mkpath(raiz);
        return raiz;
    }

    // The started main window and the dialog over it, loaded and shown.
    WConfig& Dialogo() {
        if (!w) Abierta();
        d = std::make_unique<WConfig>(w.get());
        d->UnidadRespaldo = respaldo;
        EXPECT_TRUE(d->Carga());
        d->show();
        Procesa();
        return *d;
    }

    // The settings record as the dialog should leave it.
    void Registro(const QString& driveCD, const QString& origen, const QString& cb) {
        Sql("config.mdb", "UPDATE Bralto SET DriveCD = ?, Origen = ?, CB = ?", {driveCD, origen, cb});
    }
    QVariant Campo(const char* campo) { return Valor("config.mdb", QString("SELECT %1 FROM Bralto").arg(campo)); }

    // The drive as the user picks it in the list, and a folder as the user opens it.
    void EligeUnidad(const QString& raiz) {
        const int i = d->DRLB->findData(raiz);
        ASSERT_GE(i, 0) << raiz.toStdString();
        d->DRLB->setCurrentIndex(i);
    }
    void AbreCarpeta(const QString& carpeta) {
        EligeUnidad(RaizDe(carpeta));
        d->DLB->PonPath(carpeta);
    }
    QString RaizDe(const QString& carpeta) const {
        for (const QString& r : {rac, qrz, ham, vacio, respaldo})
            if (carpeta == r || carpeta.startsWith(r + "/")) return r;
        return {};
    }

    bool Abierto() const { return d && d->isVisible(); }
};
