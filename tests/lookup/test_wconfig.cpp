// The data-source dialog on the offscreen platform: what its Load shows, what OK stores
// for each callbook kind, the checks that keep it open, the question on closing, the
// drives that cannot be read, and the main window's menu item that opens it.
#include "lookup/modulocb_registro.h"
#include "tests/lookup/fixture_wconfig.h"

#include <QFontMetrics>

namespace {

struct Eleccion {
    const char* tipo;  // "arcb", "qrz", "buck"
};

// Any kind other than "arcb" or "qrz" gets the HamCall button, so a misspelt kind or "IN" still
// ticks a button, and it is the HamCall one.
QRadioButton* Opcion(WConfig& d, const QString& tipo) {
    return tipo == "arcb" ? d.RBarcb : tipo == "qrz" ? d.RBqrz : d.RBbuckmaster;
}

}  // namespace

// The record is written before the dialog exists, so everything checked here comes from the
// dialog's Load: the place ham/hamcall/HAM0 gives the drive ham in the drive list, the full path
// in the folder list and in UltimaUnidad, and the proxy columns set by SQL fill the proxy group.
TEST_F(WConfigTest, TheLoadShowsTheStoredRecordWithNothingModified) {
    Registro(ham + "/hamcall/HAM0", "CD", "buck");
    Sql("config.mdb", "UPDATE Bralto SET UsarProxy = 1, Proxy = 'proxy.example.net', Puerto = 3128, Usuario = 'ea4xyz'");
    WConfig& c = Dialogo();
    EXPECT_TRUE(c.RBCD->isChecked());
    EXPECT_TRUE(c.RBbuckmaster->isChecked());
    EXPECT_EQ(c.DRLB->Drive(), ham);
    EXPECT_EQ(c.DLB->Path(), ham + "/hamcall/HAM0");
    EXPECT_EQ(c.UltimaUnidad, ham + "/hamcall/HAM0");
    EXPECT_EQ(c.LUnidad->text(), "Folder of the HamCall CD:");
    EXPECT_EQ(c.DRLB->toolTip(), c.LUnidad->text());
    EXPECT_EQ(c.DLB->toolTip(), c.LUnidad->text());
    EXPECT_TRUE(c.CBProxy->isChecked());
    EXPECT_TRUE(c.TBProxy->isEnabled());
    EXPECT_TRUE(c.TBPuerto->isEnabled());
    EXPECT_EQ(c.TBProxy->text(), "proxy.example.net");
    EXPECT_EQ(c.TBPuerto->text(), "3128");
    EXPECT_EQ(c.TBUsuario->text(), "ea4xyz");
    // Load fills every control itself, and none of those assignments may count as an edit,
    // otherwise closing at once would ask to save.
    EXPECT_FALSE(c.Modificado);
    EXPECT_FALSE(modulocb::Estado().Cargando);
    // The CD source: the drive and folder lists, not the on-line account.
    EXPECT_TRUE(c.DRLB->isVisible() && c.DLB->isVisible() && c.LUnidad->isVisible());
    // Hidden rather than disabled: with the CD source the proxy and account controls are not on
    // screen at all.
    EXPECT_FALSE(c.CBProxy->isVisible() || c.TBUsuario->isVisible() || c.TBPassword->isVisible());

    // The proxy group stands where the drive prompt stands, a row every 350 twips.
    EXPECT_EQ(twips::De(c.CBProxy).Top, twips::De(c.LUnidad).Top);
    EXPECT_EQ(twips::De(c.CBProxy).Left, twips::De(c.RBbuckmaster).Left);
    // Worked layout: with the proxy check box at top T, the labels sit at T+350, T+700, T+1050 and
    // T+1400 twips, each at left 285, and each box sits 50 twips higher than its label (T+300,
    // T+650, ...) at left 1285.
    int top = twips::De(c.CBProxy).Top;
    for (auto [etiqueta, caja] : {std::pair<QLabel*, QLineEdit*>{c.LProxy, c.TBProxy}, {c.LPuerto, c.TBPuerto},
                                  {c.LUsuario, c.TBUsuario}, {c.LPassword, c.TBPassword}}) {
        top += 350;
        EXPECT_EQ(twips::De(etiqueta).Top, top) << etiqueta->objectName().toStdString();
        EXPECT_EQ(twips::De(etiqueta).Left, 285);
        EXPECT_EQ(twips::De(caja).Top, top - 50);
        EXPECT_EQ(twips::De(caja).Left, 1285);
    }
}

// The stored kind "arcb" is overridden: the Internet source shows only the QRZ kind, enabled, and
// greys the other two.
TEST_F(WConfigTest, TheInternetSourceForcesTheOnLineKindAndShowsTheAccount) {
    // A record that names another kind still opens on the on-line one.
    Registro(rac, "IN", "arcb");
    Abierta();
    // A Null in UsarProxy must load as an unchecked box, not as an error or a checked one.
    Sql("config.mdb", "UPDATE Bralto SET UsarProxy = NULL");
    WConfig& c = Dialogo();
    EXPECT_TRUE(c.RBInternet->isChecked());
    EXPECT_TRUE(c.RBqrz->isChecked());
    EXPECT_TRUE(c.RBqrz->isEnabled());
    EXPECT_FALSE(c.RBarcb->isEnabled());
    EXPECT_FALSE(c.RBbuckmaster->isEnabled());
    EXPECT_FALSE(c.LUnidad->isVisible() || c.DRLB->isVisible() || c.DLB->isVisible());
    for (QWidget* x : std::initializer_list<QWidget*>{c.CBProxy, c.LProxy, c.TBProxy, c.LPuerto, c.TBPuerto,
                                                      c.LUsuario, c.TBUsuario, c.LPassword, c.TBPassword})
        EXPECT_TRUE(x->isVisible()) << x->objectName().toStdString();
    // A Null proxy switch is off: host and port are greyed, the account is not.
    EXPECT_FALSE(c.CBProxy->isChecked());
    // The proxy label greys out with its box, while the account fields stay usable, since the
    // account is needed even without a proxy.
    EXPECT_FALSE(c.TBProxy->isEnabled() || c.TBPuerto->isEnabled() || c.LProxy->isEnabled());
    EXPECT_TRUE(c.TBUsuario->isEnabled() && c.TBPassword->isEnabled());
    EXPECT_FALSE(c.Modificado);

    // Back to the CD: the kinds come back, the QRZ CD needs no folder list.
    c.RBCD->setChecked(true);
    // A user's switch of source is an edit, unlike the same settings made during Load.
    EXPECT_TRUE(c.Modificado);
    EXPECT_TRUE(c.RBarcb->isEnabled() && c.RBbuckmaster->isEnabled());
    EXPECT_TRUE(c.DRLB->isVisible());
    // With the CD source back, the kind left checked is QRZ, whose CD needs only the drive list,
    // so the folder list stays hidden until a kind with a data folder is picked.
    EXPECT_FALSE(c.DLB->isVisible());
    EXPECT_EQ(c.LUnidad->text(), "Drive or folder of the QRZ CD:");
    c.RBarcb->setChecked(true);
    EXPECT_TRUE(c.DLB->isVisible());
    EXPECT_EQ(c.LUnidad->text(), "Folder of the Radio Amateur Call Book CD:");
}

// With language 3 every caption and tooltip must match the texts listed below, which come from the
// language tables rather than from the form.
TEST_F(WConfigTest, CaptionsAndTooltipsComeFromTheLanguageTexts) {
    Sql("config.mdb", "UPDATE Configuracion SET Idioma = 3");
    WConfig& c = Dialogo();
    const std::pair<QString, QString> textos[] = {
        {c.windowTitle(), "Bralto - Origen de les dades"},
        {c.LSeleccione->text(), "Seleccioneu l'origen de les dades"},
        {c.LUnidad->text(), "Carpeta del CD Radio Amateur Call Book:"},
        {c.CBProxy->text(), "Fer servir un proxy"},
        {c.LProxy->text(), "Proxy:"},
        {c.LPuerto->text(), "Port:"},
        {c.LUsuario->text(), "Usuari:"},
        {c.LPassword->text(), "Contrasenya:"},
        {c.BAceptar->text(), "&Acceptar"},
        {c.BCancelar->text(), "&Cancel·lar"},
        {c.BAceptar->toolTip(), "Desar els canvis i tancar"},
        {c.BCancelar->toolTip(), "Tancar sense desar els canvis"},
        {c.RBCD->toolTip(), "Cercar en un callbook en CD-ROM"},
        {c.RBarcb->toolTip(), "Radio Amateur Call Book"},
        {c.CBProxy->toolTip(), "Connectar a través d'un servidor proxy"},
        {c.TBProxy->toolTip(), "Nom o adreça del servidor proxy"},
        {c.TBPuerto->toolTip(), "Port del servidor proxy"},
        {c.TBUsuario->toolTip(), "El vostre usuari al servei en línia"},
        {c.TBPassword->toolTip(), "La vostra contrasenya al servei en línia"},
        {c.RBCD->text(), "CD"},
        {c.RBInternet->text(), "Internet"},
        {c.RBqrz->text(), "QRZ"},
        {c.RBbuckmaster->text(), "HamCall"},
    };
    for (const auto& [es, debe] : textos) EXPECT_EQ(es, debe);
    EXPECT_TRUE(c.LSeleccione->font().bold());
    EXPECT_EQ(c.TBPassword->echoMode(), QLineEdit::Password);
    // Length limits of the boxes: 64 characters for the proxy host, 32 for user name and password.
    EXPECT_EQ(c.TBProxy->maxLength(), 64);
    EXPECT_EQ(c.TBUsuario->maxLength(), 32);
    EXPECT_EQ(c.TBPassword->maxLength(), 32);

    // F1 hands the language's help file to the desktop; the dialog stays as it was.
    testsupport::WriteFile(prog + "/doruna.html", "help");
    // F1 is sent as a key press; abiertos records what was handed to the desktop, and the dialog
    // must still be open afterwards.
    Pulsa(&c, Qt::Key_F1);
    EXPECT_EQ(abiertos->Opened, QStringList({prog + "/doruna.html"}));
    EXPECT_TRUE(Abierto());
}

// Setting BRALTO_CAPTURAS_WCONFIG to a folder also saves one PNG for each language and kind
// combination.
TEST_F(WConfigTest, EveryCaptionFitsItsControlInEachLanguage) {
    const QString capturas = qEnvironmentVariable("BRALTO_CAPTURAS_WCONFIG");
    for (int idioma : {1, 2, 3}) {
        Sql("config.mdb", "UPDATE Configuracion SET Idioma = ?", {idioma});
        for (const char* tipo : {"arcb", "qrz", "buck", "IN"}) {
            SCOPED_TRACE(QString("%1 %2").arg(idioma).arg(tipo).toStdString());
            // "IN" is not a CD kind: it stands for the on-line source, stored with an empty place
            // and the QRZ kind, while each CD kind gets its own demo place.
            const bool enLinea = QString(tipo) == "IN";
            Registro(enLinea ? "" : QString(tipo) == "arcb" ? rac : QString(tipo) == "qrz" ? qrz : ham + "/hamcall/HAM0",
                     enLinea ? "IN" : "CD", enLinea ? "qrz" : tipo);
            // Both are dropped so that the Dialogo below does not reuse the previous round's
            // dialog or window, and the language just written takes effect.
            d.reset();
            w.reset();
            WConfig& c = Dialogo();
            for (QWidget* x : c.findChildren<QWidget*>()) {
                // Only what is on screen has to fit: hidden controls for the other source are
                // skipped.
                if (!x->isVisible()) continue;
                QString texto;
                int sitio = x->width();
                // Only labels and buttons give a caption here; other widgets, such as the line
                // edits, leave it empty and are skipped below.
                if (auto* l = qobject_cast<QLabel*>(x)) texto = l->text();
                else if (auto* b = qobject_cast<QAbstractButton*>(x)) {
                    // The '&' mnemonic marker is not drawn, so it is removed before measuring.
                    texto = b->text().remove('&');
                    // Room left by the check mark or the icon.
                    sitio -= qobject_cast<QPushButton*>(x) ? 24 : 20;
                }
                if (texto.isEmpty()) continue;
                EXPECT_LE(x->fontMetrics().horizontalAdvance(texto), sitio) << x->objectName().toStdString();
            }
            if (!capturas.isEmpty())
                c.grab().save(QString("%1/wconfig_%2_%3.png").arg(capturas).arg(idioma).arg(tipo), "PNG");
        }
    }
}

// Each case picks the CD source and a kind, opens a folder and presses OK; the stored place is the
// folder normalised for that kind.
TEST_F(WConfigTest, OkStoresThePlaceInTheFormOfEachKind) {
    struct Caso {
        const char* tipo;
        QString elegida;  // the folder opened in the folder list
        QString guardada;
    };
    // The arcb cases store the parent of a folder named DATA in any case, keeping its trailing
    // "/"; the buck cases append "/HAM0" to a folder not named HAM0, and a lower-case ham0 is kept
    // as it is; QRZ keeps the drive alone.
    const Caso casos[] = {
        // The data folder itself stands for its parent, kept with its final "/".
        {"arcb", rac + "/DATA", rac + "/"},
        {"arcb", rac, rac},
        {"arcb", rac + "/rac/data", rac + "/rac/"},
        // A name that only ends in the letters DATA is no data folder.
        {"arcb", rac + "/METADATA", rac + "/METADATA"},
        {"buck", ham + "/hamcall", ham + "/hamcall/HAM0"},
        {"buck", ham + "/hamcall/HAM0", ham + "/hamcall/HAM0"},
        {"buck", ham + "/otra/ham0", ham + "/otra/ham0"},
        {"buck", ham + "/otra", ham + "/otra/HAM0"},
        // Only the drive counts for the QRZ CD.
        {"qrz", qrz + "/otra/honda", qrz},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE((QString(k.tipo) + " " + k.elegida).toStdString());
        // Every round starts from the on-line source, so the RBCD click below is a real change.
        Registro("", "IN", "qrz");
        WConfig& c = Dialogo();
        c.RBCD->setChecked(true);
        Opcion(c, k.tipo)->setChecked(true);
        AbreCarpeta(k.elegida);
        c.BAceptar->click();
        EXPECT_FALSE(Abierto());
        // OK must update both the table row and the in-memory callbook state to the same values.
        EXPECT_EQ(Campo("DriveCD").toString(), k.guardada);
        EXPECT_EQ(Campo("CB").toString(), k.tipo);
        EXPECT_EQ(Campo("Origen").toString(), "CD");
        const modulocb::EstadoCB& cb = modulocb::Estado();
        EXPECT_EQ(cb.DriveCD, k.guardada);
        EXPECT_EQ(cb.CB, k.tipo);
        EXPECT_EQ(cb.Origen, "CD");
        // A successful save clears the change flag.
        EXPECT_FALSE(c.Modificado);
    }
    // Every case above is a valid place, so no message box may have appeared in any round.
    EXPECT_TRUE(Mensajes().isEmpty()) << Mensajes().join(" | ").toStdString();
}

// A place without the kind's data makes OK show one critical message and leaves both the dialog,
// with the user's edits, and the stored record unchanged.
TEST_F(WConfigTest, APlaceWithoutTheCallbookIsRefusedAndTheDialogStaysAsItWas) {
    struct Caso {
        const char* tipo;
        QString elegida;
        QString mensaje;
    };
    const Caso casos[] = {
        {"arcb", rac + "/ODATA", "The chosen folder holds no Radio Amateur Call Book data (folder DATA)."},
        {"arcb", rac + "/vacia", "The chosen folder holds no Radio Amateur Call Book data (folder DATA)."},
        {"qrz", vacio + "/algo", "No QRZ CD data found"},
        {"buck", ham + "/sin", "The chosen folder holds no HamCall data (folder HAM0)."},
        // The test itself fails: its error is told.
        {"arcb", rac + "/bucle", "Too many levels of symbolic links"},
    };
    // The DATA link inside bucle points at itself, so checking for the data folder there fails
    // with the system's error, and that text is what the user sees.
    QDir().mkpath(rac + "/bucle");
    QFile::link("DATA", rac + "/bucle/DATA");
    for (const Caso& k : casos) {
        SCOPED_TRACE((QString(k.tipo) + " " + k.elegida).toStdString());
        Registro(rac, "CD", "arcb");
        WConfig& c = Dialogo();
        Opcion(c, k.tipo)->setChecked(true);
        AbreCarpeta(k.elegida);
        // The user name is typed before OK to show that a refused save keeps edits made elsewhere
        // in the dialog.
        c.TBUsuario->setText("ea4xyz");
        // The queued OK answers the critical message box so the click can return.
        script->Answer(prompt::OK);
        const size_t antes = script->Prompts().size();
        c.BAceptar->click();
        // Exactly one message per refused OK, with no second question.
        ASSERT_EQ(script->Prompts().size(), antes + 1);
        EXPECT_EQ(Mensaje(antes).text, k.mensaje);
        EXPECT_EQ(Mensaje(antes).icon, prompt::Critical);
        EXPECT_EQ(Mensaje(antes).title, "Attention");
        EXPECT_TRUE(Abierto());
        EXPECT_EQ(c.DLB->Path(), k.elegida);
        EXPECT_EQ(c.TBUsuario->text(), "ea4xyz");
        EXPECT_TRUE(c.Modificado);
        // The stored record still holds what Registro wrote before the round.
        EXPECT_EQ(Campo("DriveCD").toString(), rac);
        EXPECT_EQ(Campo("CB").toString(), "arcb");
    }
}

// The Internet source does not check the folder list at all, and leading and trailing spaces are
// cut from host, user and password before storing.
TEST_F(WConfigTest, TheOnLineSourceSavesWithoutAFolderCheckAndTrimsTheAccount) {
    Registro(rac, "CD", "arcb");
    WConfig& c = Dialogo();
    // This folder holds no callbook; with a CD source OK would refuse it.
    AbreCarpeta(vacio + "/algo");  // no callbook anywhere here
    c.RBInternet->setChecked(true);
    c.CBProxy->setChecked(true);
    c.TBProxy->setText("  proxy.example.net ");
    c.TBPuerto->setText("3128");
    c.TBUsuario->setText(" ea4xyz  ");
    c.TBPassword->setText("  secreto ");
    script->Answer(prompt::OK);  // no secret store answers: the password's place is told
    c.BAceptar->click();
    EXPECT_FALSE(Abierto());
    ASSERT_EQ(Mensajes().size(), 1);
    EXPECT_TRUE(Mensajes()[0].contains(secretos::Fichero())) << Mensajes()[0].toStdString();
    EXPECT_EQ(Campo("Origen").toString(), "IN");
    EXPECT_EQ(Campo("CB").toString(), "qrz");
    // The place stored is the drive of the hidden list, not the folder opened in it.
    EXPECT_EQ(Campo("DriveCD").toString(), vacio);  // the drive of the hidden list
    EXPECT_TRUE(Campo("UsarProxy").toBool());
    EXPECT_EQ(Campo("Proxy").toString(), "proxy.example.net");
    EXPECT_EQ(Campo("Puerto").toInt(), 3128);
    EXPECT_EQ(Campo("Usuario").toString(), "ea4xyz");
    // The table's password column stays empty, while the running state holds the trimmed password.
    EXPECT_EQ(Campo("Password").toString(), "");
    const modulocb::EstadoCB& cb = modulocb::Estado();
    EXPECT_EQ(cb.Proxy, "proxy.example.net");
    EXPECT_EQ(cb.Usuario, "ea4xyz");
    EXPECT_EQ(cb.Password, "secreto");
    EXPECT_TRUE(cb.UsarProxy);
    EXPECT_EQ(cb.Puerto, 3128);
}

// The port box drops non-digits, holds at most five characters, and an empty box is saved as 0
// rather than as Null.
TEST_F(WConfigTest, ThePortBoxTakesDigitsOnlyAndAnEmptyOneIsZero) {
    struct Caso {
        QString tecleado, caja;
        int guardado;
    };
    // Worked cases: "8a0-8 0" loses the letter, the hyphen and the space to give 8080; "123456"
    // stops at five digits as 12345; 99999 passes although it exceeds 65535.
    const Caso casos[] = {
        {"8a0-8 0", "8080", 8080},
        {"123456", "12345", 12345},
        {"99999", "99999", 99999},  // above 65535, saved as typed
        {"", "", 0},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.tecleado.toStdString());
        Registro("", "IN", "qrz");
        WConfig& c = Dialogo();
        // The port box is greyed while the proxy is off, so the proxy is switched on first to let
        // it take keys.
        c.CBProxy->setChecked(true);
        c.TBPuerto->clear();
        c.TBPuerto->setFocus();
        // Teclea sends key presses, so the box's own filtering applies, unlike with setText.
        Teclea(c.TBPuerto, k.tecleado);
        EXPECT_EQ(c.TBPuerto->text(), k.caja);
        c.BAceptar->click();
        EXPECT_EQ(Campo("Puerto").toInt(), k.guardado);
        // Even the empty box stores a number, never Null.
        EXPECT_FALSE(Campo("Puerto").isNull());
    }
}

// Every way out of a changed dialog asks Yes/No/Cancel: Yes saves and closes, No closes without
// saving, Cancel keeps the dialog open and saves nothing.
TEST_F(WConfigTest, ClosingWithChangesAsksAndTheAnswerDecides) {
    enum Via { CierreVentana, Escape, Cancelar };
    struct Caso {
        Via via;
        prompt::Answer respuesta;
        bool abierto, guardado;
    };
    const Caso casos[] = {
        {CierreVentana, prompt::Yes, false, true}, {CierreVentana, prompt::No, false, false},
        {CierreVentana, prompt::Cancel, true, false}, {Escape, prompt::Yes, false, true},
        {Escape, prompt::No, false, false},          {Escape, prompt::Cancel, true, false},
        {Cancelar, prompt::Yes, false, true},         {Cancelar, prompt::No, false, false},
        {Cancelar, prompt::Cancel, true, false},
    };
    // The three ways out: the window's close, the Escape key and the Cancel button; Procesa runs
    // the events they leave queued.
    auto cierra = [this](Via via) {
        if (via == CierreVentana) d->close();
        else if (via == Escape) Pulsa(d.get(), Qt::Key_Escape);
        else d->BCancelar->click();
        Procesa();
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(QString("via %1 answer %2").arg(k.via).arg(k.respuesta).toStdString());
        Registro(rac, "CD", "arcb");
        WConfig& c = Dialogo();
        // Opening ham/hamcall and picking HamCall marks the dialog changed; a save would store
        // ham/hamcall/HAM0 by the HamCall rule.
        AbreCarpeta(ham + "/hamcall");
        c.RBbuckmaster->setChecked(true);
        script->Answer(k.respuesta);
        const size_t antes = script->Prompts().size();
        cierra(k.via);
        ASSERT_EQ(script->Prompts().size(), antes + 1);
        EXPECT_EQ(Mensaje(antes).text, "The data has been changed. Do you want to save the changes?");
        EXPECT_EQ(Mensaje(antes).buttons, prompt::YesNoCancel);
        EXPECT_EQ(Mensaje(antes).icon, prompt::Question);
        EXPECT_EQ(Mensaje(antes).title, "Attention");
        EXPECT_EQ(Abierto(), k.abierto);
        // Without a save the row keeps rac, the place Registro wrote.
        EXPECT_EQ(Campo("DriveCD").toString(), k.guardado ? ham + "/hamcall/HAM0" : rac);
    }

    // Nothing changed: nothing to ask, by any way out.
    for (Via via : {CierreVentana, Escape, Cancelar}) {
        Dialogo();
        const size_t antes = script->Prompts().size();
        cierra(via);
        EXPECT_EQ(script->Prompts().size(), antes);
        EXPECT_FALSE(Abierto());
    }
}

TEST_F(WConfigTest, SavingOnCloseChecksTheFolderOfACdSourceOnly) {
    // Yes with a CD folder that lacks its callbook: the message, and the dialog stays.
    Registro(rac, "CD", "arcb");
    WConfig& c = Dialogo();
    AbreCarpeta(rac + "/vacia");
    // Two answers queued: Yes to the save question, then OK to the critical message about the
    // folder.
    script->Answer(prompt::Yes).Answer(prompt::OK);
    c.close();
    EXPECT_EQ(Mensajes(), QStringList({"The data has been changed. Do you want to save the changes?",
                                       "The chosen folder holds no Radio Amateur Call Book data (folder DATA)."}));
    // The failed folder check cancels the close: the dialog stays open and the record keeps rac.
    EXPECT_TRUE(Abierto());
    EXPECT_EQ(Campo("DriveCD").toString(), rac);

    // The on-line source saves on Yes whatever the hidden folder holds.
    c.RBInternet->setChecked(true);
    script->Answer(prompt::Yes);
    c.close();
    EXPECT_FALSE(Abierto());
    // Two messages from the first attempt plus the one repeated question: no folder message this
    // time.
    EXPECT_EQ(Mensajes().size(), 3);
    EXPECT_EQ(Campo("Origen").toString(), "IN");
}

// Unloading all forms asks the changed dialog again after each Cancel: Cancel, Cancel, No gives
// three questions, then closes it without saving while the main window stays.
TEST_F(WConfigTest, UnloadingTheWindowsAsksTheQuestionAgainAfterEachCancel) {
    WConfig& c = Dialogo();
    c.TBUsuario->setText("ea4xyz");
    // The user name is the only change here, so after No the column is still empty.
    script->Answer(prompt::Cancel).Answer(prompt::Cancel).Answer(prompt::No);
    modulo::DescargaFormularios();
    EXPECT_EQ(Mensajes(), QStringList(3, "The data has been changed. Do you want to save the changes?"));
    EXPECT_FALSE(Abierto());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(Campo("Usuario").toString(), "");
}

// Each failure on a drive asks Yes/No to retry: Yes retries the same drive, so the question comes
// twice; No returns the lists to the last drive that worked.
TEST_F(WConfigTest, ADriveThatCannotBeReadIsAskedAgainOrLeftForTheLastGoodOne) {
    Registro(rac, "CD", "arcb");
    WConfig& c = Dialogo();
    // The question joins, with "\r", the drive with its label in brackets, the system's error text
    // and the retry question.
    const QString pregunta = "Error accessing the drive " + roto + " [EXPULSADO]\rNo such file or directory\rDo you "
                             "want to retry?";
    script->Answer(prompt::Yes).Answer(prompt::No);
    EligeUnidad(roto);
    EXPECT_EQ(Mensajes(), QStringList(2, pregunta));
    EXPECT_EQ(Mensaje(0).buttons, prompt::YesNo);
    EXPECT_EQ(Mensaje(0).icon, prompt::Exclamation);
    EXPECT_EQ(Mensaje(0).title, "Attention");
    // Back on the drive it came from (the stored place at the Load).
    EXPECT_EQ(c.DRLB->Raiz(), rac);
    EXPECT_EQ(c.DLB->Path(), rac);
    // UltimaUnidad keeps the drive list's entry for rac, label included, not the bare path.
    EXPECT_EQ(c.UltimaUnidad, rac + " [RAC2003]");
    EXPECT_TRUE(c.Modificado);
}

// If the last good drive cannot be read either, a second No sends both lists to respaldo.
TEST_F(WConfigTest, WhenTheLastGoodDriveFailsTooTheListFallsBackToTheRoot) {
    Registro(rac, "CD", "arcb");
    WConfig& c = Dialogo();
    // The disc of the stored place has gone since the Load: going back to it fails too.
    QDir().rename(rac, dir.file("fuera"));
    script->Answer(prompt::No).Answer(prompt::No);
    EligeUnidad(roto);
    ASSERT_EQ(Mensajes().size(), 2);
    EXPECT_TRUE(Mensajes()[0].startsWith("Error accessing the drive " + roto + " [EXPULSADO]\r"));
    EXPECT_TRUE(Mensajes()[1].startsWith("Error accessing the drive " + rac + " [RAC2003]\r"));
    EXPECT_EQ(c.DRLB->Raiz(), respaldo);
    EXPECT_EQ(c.DLB->Path(), respaldo);
    EXPECT_EQ(c.UltimaUnidad, respaldo);
}

// With the fallback root unreadable as well, the third failure is told once with OK only, no retry
// question, and nothing is asked after it.
TEST_F(WConfigTest, WhenTheRootFailsTooTheDialogSaysSoOnceAndAsksNoMore) {
    Registro(rac, "CD", "arcb");
    WConfig& c = Dialogo();
    // Pointing UnidadRespaldo at the unreadable drive makes the last step fail too.
    c.UnidadRespaldo = roto;
    QDir().rename(rac, dir.file("fuera"));
    // The chosen drive, the stored place and the root are all made unreadable, giving three
    // failures in that order.
    QDir().rename(vacio, dir.file("fuera2"));
    script->Answer(prompt::No).Answer(prompt::No).Answer(prompt::OK);
    EligeUnidad(vacio);
    ASSERT_EQ(Mensajes().size(), 3);
    EXPECT_TRUE(Mensajes()[0].startsWith("Error accessing the drive " + vacio + " [VACIO]\r"));
    EXPECT_TRUE(Mensajes()[1].startsWith("Error accessing the drive " + rac + " [RAC2003]\r"));
    EXPECT_EQ(Mensajes()[2], "Error accessing the drive " + roto + " [EXPULSADO]\rNo such file or directory");
    EXPECT_EQ(Mensaje(2).buttons, prompt::OKOnly);
    // All three queued answers were used, so no fourth prompt took one.
    EXPECT_TRUE(script->Exhausted());
}

// The stored session key is cleared on OK only when the user name or the password differs from the
// one in the state.
TEST_F(WConfigTest, ANewUserOrPasswordForgetsTheSessionKey) {
    struct Caso {
        QString usuario, password;
        bool seOlvida;
    };
    // Cases: same user and password keep the key; another user, or another password, clears it.
    const Caso casos[] = {{"ea4xyz", "secreto", false}, {"ea4abc", "secreto", true}, {"ea4xyz", "otra", true}};
    for (const Caso& k : casos) {
        SCOPED_TRACE((k.usuario + " " + k.password).toStdString());
        Registro("", "IN", "qrz");
        WConfig& c = Dialogo();
        modulocb::EstadoCB& cb = modulocb::Estado();
        cb.Usuario = "ea4xyz";
        cb.Password = "secreto";
        cb.SesionQrz = "k3y";
        c.TBUsuario->setText(k.usuario);
        c.TBPassword->setText(k.password);
        // Any prompt shown on OK, such as the password-place message, is answered OK.
        script->Fallback([](const prompt::Recorded&) { return QString("OK"); });
        c.BAceptar->click();
        EXPECT_EQ(cb.SesionQrz.isEmpty(), k.seOlvida);
    }
}

// Beeps by SenyalAcustica: settings 0 and 1 make both buttons beep, 2 only OK, 3 neither.
TEST_F(WConfigTest, TheButtonsBeepByTheSoundSetting) {
    struct Caso {
        int senyal, aceptar, cancelar;
    };
    for (const Caso& k : {Caso{0, 1, 1}, Caso{1, 1, 1}, Caso{2, 1, 0}, Caso{3, 0, 0}}) {
        SCOPED_TRACE(k.senyal);
        Registro("", "IN", "qrz");
        WConfig& c = Dialogo();
        // The setting is assigned after Dialogo, right before the click whose beep is counted.
        modulo::Estado().SenyalAcustica = k.senyal;
        c.BCancelar->click();
        EXPECT_EQ(c.Pitidos, k.cancelar);
        // A second dialog is needed because Cancel closed the first.
        WConfig& o = Dialogo();
        modulo::Estado().SenyalAcustica = k.senyal;
        o.BAceptar->click();
        EXPECT_EQ(o.Pitidos, k.aceptar);
    }
}

// Without the Bralto row, Load shows a configuration error and ends the program through
// SalirPrograma.
TEST_F(WConfigTest, AMissingSettingsRecordEndsTheProgram) {
    Abierta();
    Sql("config.mdb", "DELETE FROM Bralto");
    // Built directly on the main window rather than through Dialogo, so Carga is called by hand.
    WConfig c(w.get());
    // The program end tells it once more when it stores the window's place.
    script->Answer(prompt::OK).Answer(prompt::OK);
    EXPECT_FALSE(SinFin([&] { c.Carga(); }));
    EXPECT_EQ(Mensajes(), QStringList(2, "Configuration data record not found"));
    EXPECT_EQ(Mensaje(0).title, "Configuration error");
    EXPECT_EQ(Fines(), QStringList{"SalirPrograma"});
}

// The end comes from inside the dialog's own event loop: the dialog and the menu item's
// handler under it go no further.
TEST_F(WConfigTest, ASettingsRecordGoneWhileTheDialogIsOpenEndsTheProgramAtOk) {
    // The row is deleted while the dialog is open; OK then ends the program from inside the
    // dialog's event loop.
    Registro("", "IN", "qrz");
    Abierta();
    // The proxy is read now so it can be compared after the end.
    const QString proxy = w->Inet1.Proxy;
    script->Answer(prompt::OK).Answer(prompt::OK);
    // ConDialogo runs the first lambda, which opens the dialog, and the second one on the dialog
    // while it is shown; it returns whether the dialog appeared.
    const bool visto = testsupport::ConDialogo<WConfig>([&] { w->Origen->trigger(); }, [&](WConfig& c) {
        Sql("config.mdb", "DELETE FROM Bralto");
        // What the menu item would apply once the dialog closed.
        modulocb::EstadoCB& cb = modulocb::Estado();
        cb.UsarProxy = true;
        cb.Proxy = "proxy.example.net";
        cb.Puerto = 3128;
        c.BAceptar->click();
    });
    EXPECT_TRUE(visto);
    EXPECT_EQ(Mensajes(), QStringList(2, "Configuration data record not found"));
    EXPECT_EQ(Fines(), QStringList{"SalirPrograma"});
    // After the end no modal window remains and the dialog is gone from the main window.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(w->findChild<WConfig*>(), nullptr);
    // Had the menu handler continued, it would have applied the proxy set above to Inet1.
    EXPECT_EQ(w->Inet1.Proxy, proxy) << "the menu item went on after the end";
}

// The start-up's and the dialog's one reader and writer of the record: a Null reads as
// unset, and a save writes only what it is given (the dialog leaves the window's place).
TEST_F(WConfigTest, TheSettingsRecordReadsANullAsUnsetAndASaveWritesOnlyWhatItIsGiven) {
    // Null columns read as empty optionals, set ones as their values.
    Abierta();
    Sql("config.mdb", "UPDATE Bralto SET DriveCD = '/media/rac', Proxy = NULL, Puerto = NULL, PosX = 1234.5");
    const modulocb::RegistroBralto r = modulocb::LeeRegistroBralto();
    EXPECT_EQ(r.DriveCD, "/media/rac");
    EXPECT_FALSE(r.Proxy.has_value());
    EXPECT_FALSE(r.Puerto.has_value());
    EXPECT_EQ(r.PosX, 1234.5);

    // A default RegistroBralto gives no field, so only Proxy and PosY are written.
    modulocb::RegistroBralto cambio;
    cambio.Proxy = "proxy.example.net";
    cambio.PosY = 0.1;
    modulocb::GuardaRegistroBralto(cambio);
    EXPECT_EQ(Campo("Proxy").toString(), "proxy.example.net");
    // PosY passes through single precision: 0.1 comes back as double(0.1f), about
    // 0.100000001490116.
    EXPECT_EQ(Campo("PosY").toDouble(), double(0.1f)) << "the place is stored single-precision";
    // A field left unset is not written, so the Null put there earlier stays.
    EXPECT_TRUE(Campo("Puerto").isNull()) << "not given: as the table held it";
    EXPECT_EQ(Campo("DriveCD").toString(), "/media/rac");
    EXPECT_EQ(Campo("PosX").toDouble(), 1234.5);
    EXPECT_TRUE(Mensajes().isEmpty());
    EXPECT_TRUE(fines.isEmpty());
}

// The toolbar's Opciones button opens the dialog modally, and after OK the main window's Inet1
// takes the proxy: a named proxy as "host:port" when it is on, direct access with an empty proxy
// when it is off.
TEST_F(WConfigTest, TheMenuItemOpensTheDialogAndTheProxyServesWhenItCloses) {
    Registro("", "IN", "qrz");
    Abierta();
    struct Caso {
        bool usar;
        int acceso;
        QString proxy;
    };
    for (const Caso& k : {Caso{true, inet::icNamedProxy, "proxy.example.net:3128"}, Caso{false, inet::icDirect, ""}}) {
        SCOPED_TRACE(k.usar);
        bool modal = false;
        const bool visto = testsupport::ConDialogo<WConfig>([&] { w->Toolbar1_ButtonClick("Opciones"); }, [&](WConfig& c) {
            // Modality is read while the dialog is shown, inside the lambda.
            modal = c.isModal();
            c.CBProxy->setChecked(k.usar);
            c.TBProxy->setText("proxy.example.net");
            c.TBPuerto->setText("3128");
            c.BAceptar->click();
        });
        EXPECT_TRUE(visto);
        EXPECT_TRUE(modal);
        EXPECT_EQ(w->Inet1.AccessType, k.acceso);
        EXPECT_EQ(w->Inet1.Proxy, k.proxy);
        // The dialog is removed from the main window after it closes.
        EXPECT_EQ(w->findChild<WConfig*>(), nullptr);  // unloaded when it closed
    }
}

namespace {

// Every name below the folder in lower case, as some CD file systems are mounted.
void NombresEnMinusculas(const QString& carpeta) {
    // Directories are renamed only after their contents: the recursive call uses the old path,
    // which is still valid at that point.
    for (const QFileInfo& f : QDir(carpeta).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (f.isDir()) NombresEnMinusculas(f.absoluteFilePath());
        const QString nombre = f.fileName().toLower();
        // Only names that change are renamed; a failed rename stops this call and is reported with
        // the new name.
        if (nombre != f.fileName()) ASSERT_TRUE(QDir(carpeta).rename(f.fileName(), nombre)) << nombre.toStdString();
    }
}

}  // namespace

// With the demo CDs renamed to lower case, each kind is saved through the dialog and a lookup must
// then still find the call using what was stored.
TEST_F(WConfigTest, ACdMountedInLowerCaseIsFoundThroughWhatTheDialogStored) {
    // The demo callbooks of the program folder, their names in lower case.
    const QString cds = prog + "/callbooks";
    NombresEnMinusculas(cds);
    ASSERT_TRUE(QFileInfo::exists(cds + "/rac/data/qslmgr.dat"));
    ASSERT_TRUE(QFileInfo::exists(cds + "/ham0/hamcall.dat"));
    // The mount list is replaced by two entries: cds without a label and cds/qrzcd labelled QRZ.
    unidades::PonFuenteMontajes([&] { return std::vector<unidades::Unidad>{{cds, ""}, {cds + "/qrzcd", "QRZ"}}; });
    struct Caso {
        const char* tipo;
        QString unidad, carpeta, guardada;
    };
    // The HamCall place is stored as cds/HAM0 in upper case although the folder on disk is ham0;
    // the lookup below must find it anyway.
    const Caso casos[] = {
        {"arcb", cds, cds + "/rac/data", cds + "/rac/"},
        {"qrz", cds + "/qrzcd", cds + "/qrzcd", cds + "/qrzcd"},
        {"buck", cds, cds, cds + "/HAM0"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.tipo);
        WConfig& c = Dialogo();
        c.RBCD->setChecked(true);
        Opcion(c, k.tipo)->setChecked(true);
        EligeUnidad(k.unidad);
        c.DLB->PonPath(k.carpeta);
        c.BAceptar->click();
        ASSERT_FALSE(Abierto());
        EXPECT_EQ(Campo("DriveCD").toString(), k.guardada);

        w->TBIndicativo->setText("TT8XB");
        // Clearing the last call makes the lookup run again for a call the window may already have
        // searched.
        w->UltimoIndicativo.clear();
        w->CBAceptar->click();
        EXPECT_EQ(w->TBApellido->text().trimmed(), "Mahamat");
        // Only the RAC CD fills the grid, with a header and three managers.
        if (QString(k.tipo) == "arcb") EXPECT_EQ(w->FilasGrid(), 4);  // header and three managers
    }
    EXPECT_TRUE(Mensajes().isEmpty()) << Mensajes().join(" | ").toStdString();
}

// A stored QRZ place is shown again in the drive list: a folder copied to disk appears as its bare
// path, a mounted CD with its label, and OK with no change keeps it.
TEST_F(WConfigTest, AStoredQrzPlaceIsOfferedAgainAndOkWithoutAChangeKeepsIt) {
    // A QRZ CD copied to disk: a folder, no drive of its own.
    const QString copia = respaldo + "/home/ana/qrzcd";
    QDir().mkpath(copia + "/callbk");
    const struct {
        QString guardada, drive;
    } casos[] = {{copia, copia}, {qrz, qrz + " [QRZCD]"}};
    for (const auto& k : casos) {
        SCOPED_TRACE(k.guardada.toStdString());
        Registro(k.guardada, "CD", "qrz");
        WConfig& c = Dialogo();
        EXPECT_TRUE(c.RBqrz->isChecked());
        EXPECT_EQ(c.DRLB->Drive(), k.drive);
        // Offering the stored place is part of Load, not a change.
        EXPECT_FALSE(c.Modificado);
        c.BAceptar->click();
        EXPECT_FALSE(Abierto());
        EXPECT_EQ(Campo("DriveCD").toString(), k.guardada);
        EXPECT_EQ(modulocb::Estado().DriveCD, k.guardada);
    }
    EXPECT_TRUE(Mensajes().isEmpty()) << Mensajes().join(" | ").toStdString();
}

// The last entry of the drive list opens a folder dialog; the folder chosen becomes the drive and
// is checked on OK as a drive would be.
TEST_F(WConfigTest, AnyFolderCanBePickedFromTheDriveListAndIsCheckedAsADriveIs) {
    const QString copia = respaldo + "/home/ana/qrzcd";
    QDir().mkpath(copia + "/CALLBK");
    Registro(rac, "CD", "arcb");
    // Language tables older than these texts: the English ones stand in.
    Sql("tablas.mdb", "DELETE FROM Ingles WHERE Nombre IN ('OtraCarpetaCD', 'EligeCarpetaCD')");
    WConfig& c = Dialogo();
    c.RBqrz->setChecked(true);
    // Cleared so that each pick's own effect on the flag can be seen.
    c.Modificado = false;
    EXPECT_EQ(c.DRLB->List(c.DRLB->ListCount() - 1), "Other folder...");
    // elige selects the last entry and expects exactly one folder-choosing file dialog with the
    // given title.
    auto elige = [&] {
        const size_t antes = script->Prompts().size();
        c.DRLB->setCurrentIndex(c.DRLB->ListCount() - 1);
        ASSERT_EQ(script->Prompts().size(), antes + 1);
        const prompt::Recorded& p = script->Prompts()[antes];
        EXPECT_TRUE(p.isFileDialog && p.fileDialog.folder);
        EXPECT_EQ(p.fileDialog.title, "Choose the folder of the callbook CD");
    };

    // Cancelled: the list stays as it was.
    script->CancelFile();
    elige();
    // For QRZ the dialog opens at the drive, here rac.
    EXPECT_EQ(script->Prompts().back().fileDialog.initialFolder, rac);
    EXPECT_EQ(c.DRLB->Raiz(), rac);
    EXPECT_FALSE(c.Modificado);

    // A folder without the CD's data is refused as a drive without it is.
    script->ChooseFile(vacio + "/algo");
    elige();
    // The folder is taken as the drive even without data; only OK checks it.
    EXPECT_EQ(c.DRLB->Raiz(), vacio + "/algo");
    EXPECT_TRUE(c.Modificado);
    script->Answer(prompt::OK);
    c.BAceptar->click();
    EXPECT_EQ(Mensajes().back(), "No QRZ CD data found");
    EXPECT_TRUE(Abierto());

    // The copy has CALLBK in upper case and is accepted where vacio/algo was refused.
    script->ChooseFile(copia);
    elige();
    EXPECT_EQ(c.DRLB->Drive(), copia);
    c.BAceptar->click();
    EXPECT_FALSE(Abierto());
    EXPECT_EQ(Campo("DriveCD").toString(), copia);
    EXPECT_EQ(Campo("CB").toString(), "qrz");
}

// The folder dialog opens where the user stands: in the folder list's folder for the CDs
// that keep their data in one, at the drive for the QRZ CD, for which only the drive counts.
TEST_F(WConfigTest, AnotherFolderIsSoughtFromTheOpenedFolderOrForTheQrzCdFromTheDrive) {
    // The folder dialog opens in the folder list's folder for arcb and HamCall, and at the drive
    // for QRZ.
    Registro(rac, "CD", "arcb");
    WConfig& c = Dialogo();
    AbreCarpeta(rac + "/rac/data");
    const struct {
        const char* tipo;
        QString inicial;
    } casos[] = {{"arcb", rac + "/rac/data"}, {"qrz", rac}, {"buck", rac + "/rac/data"}};
    for (const auto& k : casos) {
        SCOPED_TRACE(k.tipo);
        Opcion(c, k.tipo)->setChecked(true);
        script->CancelFile();
        c.DRLB->setCurrentIndex(c.DRLB->ListCount() - 1);
        ASSERT_FALSE(script->Prompts().empty());
        EXPECT_EQ(script->Prompts().back().fileDialog.initialFolder, k.inicial);
        // Each pick is cancelled, so the folder list keeps the folder opened before the loop.
        EXPECT_EQ(c.DLB->Path(), rac + "/rac/data") << "the cancelled dialog leaves the lists as they were";
    }
}

// Each demo CD picked through Other folder... is saved, a lookup finds its call, and pressing OK
// again on a new dialog keeps the place.
TEST_F(WConfigTest, EachDemoCdPickedInTheDialogIsLookedUpAndOkAgainKeepsIt) {
    const QString cds = prog + "/callbooks";
    const struct {
        const char* tipo;
        QString elegida, guardada;
    } casos[] = {
        {"arcb", cds + "/rac", cds + "/rac"},
        {"arcb", cds + "/rac/DATA", cds + "/rac/"},
        {"qrz", cds + "/qrzcd", cds + "/qrzcd"},
        {"buck", cds + "/HAM0", cds + "/HAM0"},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.elegida.toStdString());
        WConfig& c = Dialogo();
        c.RBCD->setChecked(true);
        Opcion(c, k.tipo)->setChecked(true);
        script->ChooseFile(k.elegida);
        c.DRLB->setCurrentIndex(c.DRLB->ListCount() - 1);
        // For QRZ the folder list is hidden and is not checked.
        if (QString(k.tipo) != "qrz") EXPECT_EQ(c.DLB->Path(), k.elegida) << "the folder list goes there too";
        c.BAceptar->click();
        ASSERT_FALSE(Abierto());
        EXPECT_EQ(Campo("DriveCD").toString(), k.guardada);

        w->TBIndicativo->setText("VE3KRT");
        w->UltimoIndicativo.clear();
        w->CBAceptar->click();
        EXPECT_EQ(w->TBCiudad->text(), "Ottawa ON");

        // The stored, working choice is taken again (a final "/" may go: the same folder).
        Dialogo().BAceptar->click();
        EXPECT_FALSE(Abierto());
        // Compared after cleanPath, since a second save may drop the trailing "/" of rac/ and it
        // is still the same folder.
        EXPECT_EQ(QDir::cleanPath(Campo("DriveCD").toString()), QDir::cleanPath(k.guardada));
    }
    // All prompts were file dialogs, so no message box appeared in any round.
    for (const prompt::Recorded& p : script->Prompts()) EXPECT_TRUE(p.isFileDialog) << p.message.text.toStdString();
}
