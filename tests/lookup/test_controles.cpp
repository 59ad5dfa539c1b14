// The main window's boxes and buttons: the Change rules, the search button and its
// callers, the grid of QSL managers, the mail, web and map buttons.
#include "lookup/modulocb.h"
#include "lookup/muestra_estacion.h"
#include "tests/lookup/fixture_ventana.h"

#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>

// Each test drives the main window w and then checks what its boxes, buttons, labels and grid
// show. The two helpers below either fill every result or press a control directly.
class Controles : public VentanaTest {
protected:
    // Every result box holds something.
    void LlenaResultados() {
        // Every line edit gets "x" except the callsign box and the end-of-search marker box. A
        // later emptying can then be checked box by box, while those two keep their own text for
        // separate checks.
        for (QLineEdit* c : w->findChildren<QLineEdit*>())
            if (c != w->TBIndicativo && c != w->TBFinBusqueda) c->setText("x");
        // The address is a multi-line box, so it is filled with setPlainText. A non-empty address
        // turns on the print menu and the Sobres and Etiquetas buttons, which tests then expect
        // off after an emptying.
        w->TBDireccion->setPlainText("C/ Major 12, Barcelona");
        // A six-character locator is one of the forms that enable the map button (see
        // ButtonsFollowTheirBoxes), so BGMaps is on after this fill.
        w->TBLocator->setText("JN11CJ");
        w->LVanityCall->show();
        w->LVanityElig->setText("A");
        for (QLabel* l : {w->LByMail, w->LeQSL, w->LLOTW}) l->setText("Y");
        // One tab-separated row of callsign, remarks and date. The grid then counts two rows, the
        // header and this one.
        w->AnyadeFilaGrid("EA3XYZ\tvia bureau\t2024-01-01");
        w->WebBio->setHtml("<p>bio</p>");
        w->Imagen->show();
    }
    // Sends a press and then a release straight to the control at the point 3,3 inside it, without
    // moving any pointer. The release lists NoButton as still held, since the left button has just
    // been let go.
    static void Clic(QWidget* control) {
        const QPointF punto(3, 3);
        QMouseEvent pulsa(QEvent::MouseButtonPress, punto, control->mapToGlobal(punto), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        // sendEvent is synchronous, so the press is fully handled before the release is built and
        // sent.
        QApplication::sendEvent(control, &pulsa);
        QMouseEvent suelta(QEvent::MouseButtonRelease, punto, control->mapToGlobal(punto), Qt::LeftButton,
                           Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(control, &suelta);
    }
};

TEST_F(Controles, LimpiaCamposEmptiesEveryResultButTheCallsignAndTheMarker) {
    Abierta();
    w->TBIndicativo->setText("EA3XYZ");
    LlenaResultados();
    w->TBFinBusqueda->setText("SI");
    // Checked before the clear, so the later EXPECT_FALSE shows that LimpiaCampos turned printing
    // off, not that it was never on.
    ASSERT_TRUE(w->Imprimir->isEnabled());
    w->LimpiaCampos();
    for (QLineEdit* c : w->findChildren<QLineEdit*>()) {
        if (c == w->TBIndicativo || c == w->TBFinBusqueda) continue;
        EXPECT_TRUE(c->text().isEmpty()) << c->objectName().toStdString();
    }
    EXPECT_TRUE(w->TBDireccion->toPlainText().isEmpty());
    EXPECT_EQ(w->TBIndicativo->text(), "EA3XYZ");
    EXPECT_EQ(w->TBFinBusqueda->text(), "SI");
    EXPECT_TRUE(w->LVanityCall->isHidden());
    EXPECT_TRUE(w->LVanityElig->text().isEmpty());
    // "__" is the emptied text of these three labels, not an empty string.
    for (QLabel* l : {w->LByMail, w->LeQSL, w->LLOTW}) EXPECT_EQ(l->text(), "__");
    // One row means only the header is left; the data row added by LlenaResultados is gone.
    EXPECT_EQ(w->FilasGrid(), 1);
    EXPECT_TRUE(w->WebBio->toPlainText().isEmpty());
    EXPECT_TRUE(w->Imagen->isHidden());
    // The Change rules ran as the boxes emptied.
    EXPECT_FALSE(w->Imprimir->isEnabled());
    EXPECT_FALSE(w->BotonToolbar("Sobres")->isEnabled());
    EXPECT_FALSE(w->BotonToolbar("Etiquetas")->isEnabled());
    EXPECT_FALSE(w->BEMail->isEnabled());
    EXPECT_FALSE(w->BURL->isEnabled());
    EXPECT_FALSE(w->BGMaps->isEnabled());
}

// What a source does not give stays: a CD's lookup after an on-line one of the same text
// keeps the IOTA and the QSL routes.
TEST_F(Controles, AStationShowsThePartsItGivesThroughTheirChangeRulesAndLeavesTheRest) {
    Abierta();
    w->TBIndicativo->setText("EA3XYZ");
    LlenaResultados();
    // Mail, map and print all start on, so each EXPECT_FALSE below shows a change made by Muestra.
    ASSERT_TRUE(w->BEMail->isEnabled() && w->BGMaps->isEnabled() && w->Imprimir->isEnabled());
    estacion::Estacion e;
    e.Nombre = "Ana";
    // Nine characters with no dash, to show that the ZIP box's own rule also runs when the text
    // arrives through Muestra.
    e.Zip = "123456789";
    // Locator, mail and address are given as empty strings, and their boxes empty and their
    // buttons go off. Fields the station never sets, such as the surname or IOTA, keep their "x".
    // An empty field therefore counts as given, not as left out.
    e.Locator = "";
    e.eMail = "";
    e.Direccion = "";
    e.VanityCall = false;
    e.ByMail = "Yes";
    // A single manager: the grid is reset, then given this one row, and the first manager box
    // takes the callsign.
    e.Managers = estacion::Estacion::ManagersQSL::Uno("EA5MGR");
    estacion::Muestra(*w, e);
    EXPECT_EQ(w->TBNombre->text(), "Ana");
    EXPECT_EQ(w->TBZip->text(), "12345-6789") << "the ZIP box's own rule";
    EXPECT_FALSE(w->BGMaps->isEnabled());
    EXPECT_FALSE(w->BEMail->isEnabled());
    EXPECT_FALSE(w->Imprimir->isEnabled());
    EXPECT_FALSE(w->BotonToolbar("Sobres")->isEnabled());
    EXPECT_TRUE(w->LVanityCall->isHidden());
    EXPECT_EQ(w->LByMail->text(), "Yes");
    // Two rows: the header plus the one manager.
    EXPECT_EQ(w->FilasGrid(), 2);
    EXPECT_EQ(w->TextoGrid(1, 0), "EA5MGR");
    EXPECT_EQ(w->TBManager1->text(), "EA5MGR");
    EXPECT_EQ(w->TBManager2->text(), "") << "the grid's reset empties both";
    // Left as they were.
    for (QLineEdit* c : {w->TBApellido, w->TBURL, w->TBiota, w->TBnomIOTA, w->TBzCQ, w->TBClase})
        EXPECT_EQ(c->text(), "x") << c->objectName().toStdString();
    EXPECT_TRUE(w->BURL->isEnabled());
    EXPECT_EQ(w->LeQSL->text(), "Y");
    EXPECT_EQ(w->LVanityElig->text(), "A");
    EXPECT_FALSE(w->WebBio->toPlainText().isEmpty());
    // e has no Bio set, so no biography timer starts.
    EXPECT_FALSE(w->TimerBio->isActive());

    // Without managers of its own the grid stays; a biography to fetch starts its timer.
    estacion::Estacion sinNada;
    // A biography whose first part is empty counts as nothing to fetch.
    sinNada.Bio = estacion::Estacion::Biografia{"", ""};
    estacion::Muestra(*w, sinNada);
    // sinNada brings no managers, so the grid keeps the two rows left by the previous Muestra.
    EXPECT_EQ(w->FilasGrid(), 2);
    EXPECT_FALSE(w->TimerBio->isActive()) << "nothing to fetch";
    estacion::Estacion conBio;
    // A non-empty first part is stored in UrlBio and starts TimerBio.
    conBio.Bio = estacion::Estacion::Biografia{"3145", ""};
    estacion::Muestra(*w, conBio);
    EXPECT_EQ(modulocb::Estado().UrlBio, "3145");
    EXPECT_TRUE(w->TimerBio->isActive());
    // Stopped so no biography fetch follows once the test has its result.
    w->TimerBio->stop();
}

TEST_F(Controles, TheManagerGridStartsWithItsHeaderRowOnly) {
    Arranca();
    w->AnyadeFilaGrid("EA3XYZ\tvia bureau\t2024-01-01");
    w->TBManager1->setText("EA3XYZ");
    w->TBManager2->setText("EA3ZZZ");
    // Called after a data row and both manager boxes were filled. Afterwards only the header row
    // remains, and both boxes are empty.
    w->InicializaGridManager();
    EXPECT_EQ(w->FilasGrid(), 1);
    EXPECT_EQ(w->TextoGrid(0, 0), "Callsign");
    EXPECT_EQ(w->TextoGrid(0, 1), "Remarks");
    EXPECT_EQ(w->TextoGrid(0, 2), "Date");
    // Only column 1's header item is checked here for bold, white and left alignment.
    // TheGridsHeaderRowFollowsTheLanguage checks bold on all three columns.
    const QTableWidgetItem* cabecera = w->GridManager->horizontalHeaderItem(1);
    EXPECT_TRUE(cabecera->font().bold());
    EXPECT_EQ(cabecera->foreground().color(), QColor(Qt::white));
    EXPECT_EQ(cabecera->textAlignment(), int(Qt::AlignLeft | Qt::AlignVCenter));
    EXPECT_TRUE(w->TBManager1->text().isEmpty());
    EXPECT_TRUE(w->TBManager2->text().isEmpty());
}

TEST_F(Controles, TypingACallsignShowsTheSlashedZeroAndEmptiesTheResults) {
    for (bool barrar : {true, false}) {
        SCOPED_TRACE(barrar);
        CarpetaNueva(barrar ? "barrado" : "normal");
        // BarrarCero is a Configuracion setting read as the window opens. Each round therefore
        // uses a fresh folder from CarpetaNueva and sets the value before Abierta.
        Sql("config.mdb", "UPDATE Configuracion SET BarrarCero = ?", {barrar});
        Abierta();
        w->TBIndicativo->setFocus();
        Teclea(w->TBIndicativo, "EA3");
        LlenaResultados();
        int cambios = 0;
        QObject::connect(w->TBIndicativo, &QLineEdit::textChanged, [&] { ++cambios; });
        // Typed in the middle: the caret stays after the typed character.
        w->TBIndicativo->setCursorPosition(2);
        // The caret sits between "EA" and "3", so the "0" goes in the middle. The result is
        // "EA03", or "EA" plus the slashed zero plus "3", with the caret at 3, right after the new
        // character.
        Teclea(w->TBIndicativo, "0");
        const QString cero = barrar ? QString(modulo::CeroBarrado) : QString("0");
        EXPECT_EQ(w->TBIndicativo->text(), "EA" + cero + "3");
        EXPECT_EQ(w->TBIndicativo->cursorPosition(), 3);
        // The counter was connected just before this keystroke. With the slashed zero, there is
        // one Change for the typed "0" and one for its replacement, giving 2. Without it there is
        // only 1.
        EXPECT_EQ(cambios, barrar ? 2 : 1);  // the replacement's own Change, and no more
        // Any change of the callsign empties the results filled above, and the print button goes
        // off with the emptied address.
        EXPECT_TRUE(w->TBNombre->text().isEmpty());
        EXPECT_FALSE(w->Imprimir->isEnabled());
    }
}

TEST_F(Controles, ANineCharacterZipBecomesZipPlusFour) {
    Arranca();
    struct Caso { QString zip, mostrado; };
    // Only exactly nine characters without a dash become five, a dash and four, and letters count
    // too. Five or ten characters, or a text that already has a dash, stay as typed.
    const Caso casos[] = {
        {"123456789", "12345-6789"},
        {"ABCDEFGHI", "ABCDE-FGHI"},
        {"12345", "12345"},
        {"1234567890", "1234567890"},
        {"12345-6789", "12345-6789"},
    };
    // setText runs the box's rule, so text() returns what the user would see.
    for (const Caso& c : casos) {
        w->TBZip->setText(c.zip);
        EXPECT_EQ(w->TBZip->text(), c.mostrado) << c.zip.toStdString();
    }
}

TEST_F(Controles, ButtonsFollowTheirBoxes) {
    Arranca();
    struct Caso { QString locator; bool mapa; };
    // The map button is on for four- or six-character locators, including one whose last digit is
    // the slashed zero. It is off for three, five or no characters.
    const Caso casos[] = {{"JN11", true}, {"JN11CJ", true}, {QString("JN1") + modulo::CeroBarrado, true},
                          {"JN1", false}, {"JN11C", false}, {"", false}};
    for (const Caso& c : casos) {
        w->TBLocator->setText(c.locator);
        EXPECT_EQ(w->BGMaps->isEnabled(), c.mapa) << c.locator.toStdString();
    }

    // Imprimir is a menu. Both the menu and its menuAction follow the address, and so do the
    // Sobres and Etiquetas toolbar buttons.
    w->TBDireccion->setPlainText("C/ Major 12");
    EXPECT_TRUE(w->Imprimir->isEnabled());
    EXPECT_TRUE(w->Imprimir->menuAction()->isEnabled());
    EXPECT_TRUE(w->BotonToolbar("Sobres")->isEnabled());
    EXPECT_TRUE(w->BotonToolbar("Etiquetas")->isEnabled());
    w->TBDireccion->setPlainText("");
    EXPECT_FALSE(w->Imprimir->isEnabled());
    EXPECT_FALSE(w->BotonToolbar("Sobres")->isEnabled());
    EXPECT_FALSE(w->BotonToolbar("Etiquetas")->isEnabled());

    // Mail and web buttons are on exactly while their boxes hold text, and clear() turns them off
    // again.
    w->TBeMail->setText("ea3xyz@example.net");
    EXPECT_TRUE(w->BEMail->isEnabled());
    w->TBeMail->clear();
    EXPECT_FALSE(w->BEMail->isEnabled());
    w->TBURL->setText("www.example.net");
    EXPECT_TRUE(w->BURL->isEnabled());
    w->TBURL->clear();
    EXPECT_FALSE(w->BURL->isEnabled());
}

// The rule holds through every emptying and filling, an emptying of the empty box and a
// print button changed behind the rule's back included.
TEST_F(Controles, ThePrintMenuAndButtonsFollowTheAddressThroughEveryClearAndFill) {
    Arranca();
    // Each step gives the address to set, whether to flip the Sobres button first, and the state
    // all four print controls must end in.
    struct Paso { const char* direccion; bool sinSobresAntes; bool imprimir; };
    // The steps cover fill, emptying, emptying an already empty box, a change between two
    // non-empty texts, and a multi-line address. Trace of step 6: Sobres is on, gets flipped off
    // by hand, then "PO Box 313" must turn it on again. In step 7, Sobres is flipped off again
    // before "" is set, so it must still end off.
    const Paso pasos[] = {
        {"C/ Major 12", false, true}, {"", false, false}, {"", false, false}, {"PO Box 312", false, true},
        {"PO Box 312\nBend", false, true}, {"PO Box 313", true, true}, {"", true, false}, {"", false, false},
    };
    for (const Paso& p : pasos) {
        SCOPED_TRACE(p.direccion);
        // Flips the button behind the rule's back, so the next address change must set the state
        // outright, not toggle it.
        if (p.sinSobresAntes) w->BotonToolbar("Sobres")->setEnabled(!w->BotonToolbar("Sobres")->isEnabled());
        w->TBDireccion->setPlainText(QString::fromLatin1(p.direccion));
        EXPECT_EQ(w->Imprimir->isEnabled(), p.imprimir);
        EXPECT_EQ(w->Imprimir->menuAction()->isEnabled(), p.imprimir);
        EXPECT_EQ(w->BotonToolbar("Sobres")->isEnabled(), p.imprimir);
        EXPECT_EQ(w->BotonToolbar("Etiquetas")->isEnabled(), p.imprimir);
    }
    // The LimpiaCampos path must also turn printing off after a filled address.
    w->TBDireccion->setPlainText("C/ Major 12");
    w->LimpiaCampos();
    EXPECT_FALSE(w->Imprimir->isEnabled());
    EXPECT_FALSE(w->BotonToolbar("Etiquetas")->isEnabled());
}

// Not only the actions: the toolbar's buttons and what the screen holds of the menu bar and
// the toolbar follow the address too, a frame after each change.
TEST_F(Controles, TheScreenShowsThePrintMenuAndButtonsAsTheAddressLeavesThem) {
    Abierta();
    // The rectangle spans the window's width from the top down to the toolbar's bottom edge,
    // taking in the menu bar and the toolbar.
    const QRect barras(0, 0, w->width(), w->Toolbar1->geometry().bottom() + 1);
    // pantalla is what the screen holds for the window. dibujo, below, renders the window afresh
    // with grab. When the two match, the screen has caught up with the last change.
    const auto pantalla = [&] {
        return w->screen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32).copy(barras);
    };
    const auto dibujo = [&] { return w->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(barras); };
    QImage vistas[2];
    // The sequence of non-empty, non-empty, empty, empty, non-empty covers on to on, on to off,
    // off to off and off to on.
    for (const char* direccion : {"C/ Major 12", "PO Box 312", "", "", "C/ Major 12"}) {
        SCOPED_TRACE(direccion);
        // A non-empty address means printing is on. The same bool indexes vistas, 0 for off and 1
        // for on.
        const bool imprimir = *direccion != '\0';
        // After each change, the button widgets the toolbar made for the actions (widgetForAction)
        // are checked, not only the actions.
        w->TBDireccion->setPlainText(QString::fromLatin1(direccion));
        for (const char* clave : {"Sobres", "Etiquetas"})
            EXPECT_EQ(w->Toolbar1->widgetForAction(w->BotonToolbar(clave))->isEnabled(), imprimir) << clave;
        // EsperaHasta retries the comparison, so a repaint that lands a frame later still passes.
        EXPECT_TRUE(EsperaHasta([&] { return pantalla() == dibujo(); })) << "the screen shows a stale state";
        // Keeps the latest picture for each state.
        vistas[imprimir] = pantalla();
    }
    // If enabled and disabled looked the same, the screen-matches-drawing check alone would show
    // nothing about the print controls.
    EXPECT_NE(vistas[0], vistas[1]) << "the print menu and buttons look the same enabled and disabled";
}

TEST_F(Controles, TheGridsHeaderRowFollowsTheLanguage) {
    Arranca();
    // Languages 1, 2 and 3, then 2 twice, so both a change back and a repeat of the same language
    // are covered.
    for (int idioma : {1, 2, 3, 2, 2}) {
        SCOPED_TRACE(idioma);
        modulo::Estado().Idioma = idioma;
        w->AnyadeFilaGrid("EA3XYZ\tvia bureau\t2024-01-01");
        // LimpiaCampos rebuilds the grid, so the header row takes the language set just before.
        w->LimpiaCampos();
        EXPECT_EQ(w->FilasGrid(), 1);
        int col = 0;
        for (const char* clave : {"Indicativo", "Observaciones", "DBUpDate"}) {
            // The expected header text comes from the language table under the same keys, and it
            // must not be empty.
            const QString texto = modulo::TextoIdioma(clave);
            ASSERT_FALSE(texto.isEmpty()) << clave;
            EXPECT_EQ(w->TextoGrid(0, col), texto);
            EXPECT_TRUE(w->GridManager->horizontalHeaderItem(col)->font().bold());
            ++col;
        }
    }
}

TEST_F(Controles, TheSearchButtonEndsWithTheMarkerAndKeepsAnUnchangedResult) {
    Abierta();
    w->TBIndicativo->setText("EA3XYZ");
    // Return in the callsign box presses CBAceptar. The search leaves the marker "SI", the
    // remembered callsign, focus back in the callsign box, and the searching label hidden.
    Pulsa(w->TBIndicativo, Qt::Key_Return);  // Enter in a box presses the search button
    EXPECT_EQ(w->TBFinBusqueda->text(), "SI");
    EXPECT_EQ(w->UltimoIndicativo, "EA3XYZ");
    EXPECT_TRUE(w->TBIndicativo->hasFocus());
    EXPECT_TRUE(w->LBuscando->isHidden());

    // The same callsign again: the results stay.
    w->TBNombre->setText("Jordi");
    w->TBFinBusqueda->setText("");
    // UltimoIndicativo still equals the box text, so no new lookup runs and the name typed by hand
    // stays.
    w->CBAceptar->click();
    EXPECT_EQ(w->TBFinBusqueda->text(), "SI");
    EXPECT_EQ(w->TBNombre->text(), "Jordi");

    // Too short, or letters only: no lookup, and the marker still set. (The change of
    // the box already forgot the last lookup with its results.)
    for (const QString& texto : {QString("EA "), QString("ABCDE")}) {
        // "EA " (too short) and "ABCDE" (letters only) start no lookup. The marker is still set,
        // and UltimoIndicativo stays empty because setText has already cleared it.
        w->TBIndicativo->setText(texto);
        w->TBFinBusqueda->setText("");
        w->CBAceptar->click();
        EXPECT_EQ(w->TBFinBusqueda->text(), "SI");
        EXPECT_EQ(w->UltimoIndicativo, "") << texto.toStdString();
    }
}

TEST_F(Controles, EnterInAnyBoxPressesTheSearchButton) {
    Abierta();
    w->TBIndicativo->setText("EA3XYZ");
    // With the callsign marked as already looked up, every Enter below keeps the results, so many
    // presses can run on one text.
    w->UltimoIndicativo = "EA3XYZ";  // looked up already: the results stay
    // Given with CRLF. The last check shows it reads back with a plain newline and no line added
    // by the Enter presses.
    w->TBDireccion->setPlainText("C/ Major 12\r\nBarcelona");
    // The locked boxes too, the multi-line address among them, and the keypad's Enter.
    for (QWidget* caja : std::initializer_list<QWidget*>{w->TBNombre, w->TBDireccion, w->TBeMail, w->TBFinBusqueda})
        for (int tecla : {Qt::Key_Return, Qt::Key_Enter}) {
            // The trace names both the box and the key, since each pair runs the same checks.
            SCOPED_TRACE(caja->objectName().toStdString() + (tecla == Qt::Key_Enter ? " Enter" : " Return"));
            w->TBFinBusqueda->setText("");
            Pulsa(caja, tecla);
            EXPECT_EQ(w->TBFinBusqueda->text(), "SI");
        }
    EXPECT_EQ(w->TBDireccion->toPlainText(), "C/ Major 12\nBarcelona");  // Enter added no line
}

TEST_F(Controles, EnterOnAFocusedButtonPressesThatButtonNotTheSearch) {
    Abierta();
    w->TBIndicativo->setText("EA3XYZ");
    w->TBeMail->setText("ea3xyz@example.net");
    w->TBURL->setText("www.ea3xyz.example");
    w->TBLocator->setText("JN11CJ");
    // Each button with its expected target, as recorded in abiertos->Opened.
    struct Caso { QPushButton* boton; QString abierto; };
    const Caso casos[] = {
        {w->BEMail, "mailto:ea3xyz@example.net"},
        {w->BURL, "http://www.ea3xyz.example"},
        {w->BGMaps, "https://maps.doruna.example/locator.php?Idioma=I&Loc=JN11CJ"},
    };
    for (const Caso& c : casos)
        for (int tecla : {Qt::Key_Return, Qt::Key_Enter}) {
            SCOPED_TRACE(c.boton->objectName().toStdString() + (tecla == Qt::Key_Enter ? " Enter" : " Return"));
            // Cleared before each press, so each check sees only that press's target.
            abiertos->Opened.clear();
            w->TBFinBusqueda->setText("");
            c.boton->setFocus();
            ASSERT_TRUE(c.boton->hasFocus());
            Pulsa(c.boton, tecla);
            EXPECT_EQ(abiertos->Opened, QStringList({c.abierto}));
            // The marker stays empty, showing the focused button took the key, not the search.
            EXPECT_EQ(w->TBFinBusqueda->text(), "") << "the search ran";
        }
    // The search button itself is pressed by Enter as well.
    w->CBAceptar->setFocus();
    // With the search button itself focused, Return presses it and the marker comes back.
    Pulsa(w->CBAceptar, Qt::Key_Return);
    EXPECT_EQ(w->TBFinBusqueda->text(), "SI");
}

TEST_F(Controles, TheAddressReadsBackWithTheOldBoxesLineEnds) {
    Arranca();
    struct Caso { QString puesto, leido; };
    // A CRLF address reads back unchanged, a lone LF reads back as CRLF, and a single line or an
    // empty text reads back as given.
    const Caso casos[] = {
        {"Linda M Okafor\r\n77 Quarry Rd\r\nLancaster, PA 17602", "Linda M Okafor\r\n77 Quarry Rd\r\nLancaster, PA 17602"},
        {"Juan Perez\nMadrid", "Juan Perez\r\nMadrid"},
        {"Juan Perez, Calle Mayor 1, Madrid", "Juan Perez, Calle Mayor 1, Madrid"},
        {"", ""},
    };
    for (const Caso& c : casos) {
        w->TBDireccion->setPlainText(c.puesto);
        EXPECT_EQ(WPrincipal::TextoCaja(w->TBDireccion), c.leido) << c.puesto.toStdString();
        // Print follows the read-back text: it is on in every case but the empty one.
        EXPECT_EQ(w->Imprimir->isEnabled(), !c.leido.isEmpty());
    }
    // A one-line box gives its text as it is; a control that is no box, nothing.
    w->TBCiudad->setText("Madrid");
    EXPECT_EQ(WPrincipal::TextoCaja(w->TBCiudad), "Madrid");
    // LCiudad is a label, and TextoCaja gives "" for it, just as for a null pointer.
    EXPECT_EQ(WPrincipal::TextoCaja(w->LCiudad), "");
    EXPECT_EQ(WPrincipal::TextoCaja(nullptr), "");
}

TEST_F(Controles, BorrarEmptiesTheCallsignAndEndsWithTheMarker) {
    Abierta();
    w->TBIndicativo->setText("EA3XYZ");
    LlenaResultados();
    // Toolbar1_ButtonClick acts on the key. "Borrar" empties the callsign, and with it the
    // results, then sets the marker.
    w->Toolbar1_ButtonClick("Borrar");
    EXPECT_TRUE(w->TBIndicativo->text().isEmpty());
    EXPECT_TRUE(w->TBNombre->text().isEmpty());
    EXPECT_EQ(w->TBFinBusqueda->text(), "SI");

    // Keys count exactly: another spelling does nothing.
    w->TBIndicativo->setText("EA3XYZ");
    w->TBFinBusqueda->setText("");
    // Lower case, upper case, an unknown key and an empty key are all ignored. The callsign stays,
    // the marker stays empty and the window stays open.
    for (const QString& clave : {QString("borrar"), QString("BORRAR"), QString("Nada"), QString()})
        w->Toolbar1_ButtonClick(clave);
    EXPECT_EQ(w->TBIndicativo->text(), "EA3XYZ");
    EXPECT_TRUE(w->TBFinBusqueda->text().isEmpty());
    EXPECT_TRUE(w->isVisible());

    // The Borrar menu action takes the same path as the toolbar key.
    w->Borrar->trigger();
    EXPECT_TRUE(w->TBIndicativo->text().isEmpty());
    EXPECT_EQ(w->TBFinBusqueda->text(), "SI");
}

TEST_F(Controles, ADoubleClickOnAManagerLooksItUpOnTheFirstTab) {
    // Slashed zero is on, so a manager's callsign with a 0 must reach the box in the slashed form.
    Sql("config.mdb", "UPDATE Configuracion SET BarrarCero = 1");
    Abierta();
    w->AnyadeFilaGrid("EA0XYZ\tvia bureau\t2024-01-01");
    // A second data row with empty remarks and date.
    w->AnyadeFilaGrid("EA3ZZZ\t\t");
    // The second tab is shown, and events are processed so the switch has taken effect before the
    // checks that it goes back.
    w->SSTab1->setCurrentIndex(1);
    Procesa();

    // No data row is current: the header row does nothing.
    w->GridManager->setCurrentCell(-1, -1);
    // With no current cell, the handler changes neither the callsign nor the tab.
    w->GridManager_DblClick();
    EXPECT_TRUE(w->TBIndicativo->text().isEmpty());
    EXPECT_EQ(w->SSTab1->currentIndex(), 1);

    w->GridManager->setCurrentCell(0, 1);
    // The signal is emitted as a real double click would emit it. Widget row 0 is the first data
    // row, although TextoGrid and FilasGrid count the header as row 0. The clicked cell is in
    // column 1, yet the callsign comes from its row.
    emit w->GridManager->cellDoubleClicked(0, 1);
    EXPECT_EQ(w->TBIndicativo->text(), QString("EA") + modulo::CeroBarrado + "XYZ");
    EXPECT_EQ(w->SSTab1->currentIndex(), 0);
    EXPECT_EQ(w->TBFinBusqueda->text(), "SI");
    EXPECT_EQ(w->UltimoIndicativo, w->TBIndicativo->text());
    // The new callsign emptied the results, so only the header row is left.
    EXPECT_EQ(w->FilasGrid(), 1);  // the new callsign emptied the results
}

TEST_F(Controles, TheMailButtonStartsAMessageToTheTrimmedAddress) {
    Abierta();
    // The spaces around the address are trimmed before the mailto target is built.
    w->TBeMail->setText("  ea3xyz@example.net ");
    w->BEMail->click();
    // A callbook text cannot add headers or attachments to the message.
    w->TBeMail->setText("ea3xyz@example.net?attach=/home/u/.ssh/id_rsa&body=x");
    // Question mark, slashes and ampersand are percent-encoded, so the whole text stays the
    // address. The expected list holds both targets in the order they were opened.
    Clic(w->TBeMail);  // a click on the box does what its button does
    EXPECT_EQ(abiertos->Opened,
              QStringList({"mailto:ea3xyz@example.net",
                           "mailto:ea3xyz@example.net%3Fattach=%2Fhome%2Fu%2F.ssh%2Fid_rsa%26body=x"}));
}

TEST_F(Controles, TheWebButtonOpensOnlyWebAddresses) {
    Abierta();
    struct Caso { QString texto, abierto; };
    const Caso casos[] = {
        {"http://www.ea3xyz.example/", "http://www.ea3xyz.example/"},
        {" HTTPS://qrz.example/db/EA3XYZ ", "https://qrz.example/db/EA3XYZ"},
        {"www.ea3xyz.example", "http://www.ea3xyz.example"},
        {"ea3xyz.example/fotos/", "http://ea3xyz.example/fotos/"},
        {"file:///etc/passwd", ""},
        {"ftp://ftp.example.net/", ""},
        {"/usr/bin/xterm", ""},
        {"javascript:alert(1)", ""},
        {"smb://servidor/compartido", ""},
        {"http://a b.example/", ""},
    };
    for (const Caso& c : casos) {
        abiertos->Opened.clear();
        w->TBURL->setText(c.texto);
        w->BURL->click();
        // An empty expected text means nothing at all was opened.
        EXPECT_EQ(abiertos->Opened, c.abierto.isEmpty() ? QStringList() : QStringList({c.abierto}))
            << c.texto.toStdString();
    }
    // An empty box: its button is off, and a click on the box does nothing.
    abiertos->Opened.clear();
    w->TBURL->clear();
    // With the box empty, a click on it opens nothing.
    Clic(w->TBURL);
    EXPECT_TRUE(abiertos->Opened.isEmpty());
}

TEST_F(Controles, TheMapButtonBuildsItsAddressFromTheTemplateAndTheLocator) {
    struct Caso { int idioma; QString locator, abierto; };
    // In these cases, languages 2 and 4 put "I" in the address and languages 1 and 3 put "E". A
    // slashed zero in the locator is sent as a plain "0".
    const Caso casos[] = {
        {2, "JN11CJ", "https://maps.doruna.example/locator.php?Idioma=I&Loc=JN11CJ"},
        {4, "JN11", "https://maps.doruna.example/locator.php?Idioma=I&Loc=JN11"},
        {1, QString("JN1") + modulo::CeroBarrado + "AB", "https://maps.doruna.example/locator.php?Idioma=E&Loc=JN10AB"},
        {3, "IN80", "https://maps.doruna.example/locator.php?Idioma=E&Loc=IN80"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.idioma);
        // A fresh folder for each case, because Idioma is a Configuracion setting read as the
        // window opens.
        CarpetaNueva(QString("idioma%1").arg(c.idioma));
        Sql("config.mdb", "UPDATE Configuracion SET Idioma = ?", {c.idioma});
        abiertos->Opened.clear();
        Abierta();
        w->TBLocator->setText(c.locator);
        ASSERT_TRUE(w->BGMaps->isEnabled());
        Clic(w->TBLocator);
        EXPECT_EQ(abiertos->Opened, QStringList({c.abierto}));
    }
}

TEST_F(Controles, AFailureInsideAnEventHandlerIsShownAndTracedAndTheWindowGoesOn) {
    Abierta();
    modulo::Estado().TraceActivo = true;
    modulo::Estado().CarpetaTrace = dir.path() + "/";
    w->TBLocator->setText("JN11CJ");
    // With dbTablas closed, reading the map template fails inside the click handler. The failure
    // is shown once, as a critical OK-only message, and nothing is opened.
    modulo::Estado().dbTablas.Close();  // the map's address template can no longer be read
    script->Answer(prompt::OK);
    w->BGMaps->click();
    EXPECT_TRUE(abiertos->Opened.isEmpty());
    ASSERT_EQ(Mensajes().size(), 1);
    const prompt::Message& m = Mensaje(0);
    EXPECT_TRUE(m.text.startsWith("Error 3420 ")) << m.text.toStdString();
    EXPECT_EQ(m.icon, prompt::Critical);
    EXPECT_EQ(m.buttons, prompt::OKOnly);
    EXPECT_EQ(m.title, "Warning !");
    // Tracing was turned on in the test folder, so the message text must also be in TrazaCallbook.
    EXPECT_TRUE(TrazaCallbook().contains(m.text)) << TrazaCallbook().toStdString();
    // The window still answers.
    w->TBURL->setText("www.example.net");
    // Another button still opens its target after the failure.
    w->BURL->click();
    EXPECT_EQ(abiertos->Opened, QStringList({"http://www.example.net"}));
}

TEST_F(Controles, TheHelpOpensTheLanguagesHelpFileAndAMissingOneIsTold) {
    Abierta();
    const QString ayuda = prog + "/doruna_e.html";
    // Three routes to the help: the menu action, the toolbar key, and F1 in the callsign box. Each
    // must open the same file.
    const std::pair<const char*, std::function<void()>> vias[] = {
        {"menu", [this] { w->Ayuda->trigger(); }},
        {"toolbar", [this] { w->Toolbar1_ButtonClick("Ayuda"); }},
        {"F1", [this] { Pulsa(w->TBIndicativo, Qt::Key_F1); }},
    };
    for (const auto& [via, pide] : vias) {
        SCOPED_TRACE(via);
        abiertos->Opened.clear();
        pide();
        EXPECT_EQ(abiertos->Opened, QStringList({ayuda})) << "the demo folder has its help";
    }
    // With the file removed, each route shows one exclamation message naming it and opens nothing.
    ASSERT_TRUE(QFile::remove(ayuda));
    for (const auto& [via, pide] : vias) {
        SCOPED_TRACE(via);
        abiertos->Opened.clear();
        script->Answer(prompt::OK);
        // Counted before the call, so the message at index antes belongs to this route.
        const size_t antes = script->Prompts().size();
        pide();
        ASSERT_EQ(script->Prompts().size(), antes + 1);
        // A "\r" separates the path from the reason.
        EXPECT_EQ(Mensaje(antes).text, "Could not open " + ayuda + "\rfile not found");
        EXPECT_EQ(Mensaje(antes).icon, prompt::Exclamation);
        EXPECT_TRUE(abiertos->Opened.isEmpty());
    }
}

TEST_F(Controles, TheMailWebAndMapButtonsTellWhenTheDesktopCannotOpenTheirTarget) {
    Abierta();
    w->TBeMail->setText("ea3xyz@example.net");
    w->TBURL->setText("www.ea3xyz.example");
    w->TBLocator->setText("JN11CJ");
    // Every open attempt now fails with this text. The message ends with it in parentheses under
    // the title "Attention".
    abiertos->Failure = "xdg-open: no method available";
    const std::pair<QPushButton*, QString> casos[] = {
        {w->BEMail, "mailto:ea3xyz@example.net"},
        {w->BURL, "http://www.ea3xyz.example"},
        {w->BGMaps, "https://maps.doruna.example/locator.php?Idioma=I&Loc=JN11CJ"},
    };
    for (const auto& [boton, destino] : casos) {
        SCOPED_TRACE(destino.toStdString());
        script->Answer(prompt::OK);
        const size_t antes = script->Prompts().size();
        boton->click();
        ASSERT_EQ(script->Prompts().size(), antes + 1);
        EXPECT_EQ(Mensaje(antes).text, "Could not open " + destino +
                                           "\rThe desktop has no program to open it, or the program failed."
                                           "\r(xdg-open: no method available)");
        EXPECT_EQ(Mensaje(antes).title, "Attention");
        // The target is still the last entry in Opened: the attempt was recorded even though it
        // failed.
        EXPECT_EQ(abiertos->Opened.last(), destino);
    }
}
