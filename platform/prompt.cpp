/*
 * Message boxes and file and folder choosers with the old calls' buttons, answers and filters, on
 * QMessageBox and QFileDialog. Each entry checks fin::RelanzaSiTerminado before and after its
 * wait, so an end of program taken while a box was open is thrown at the caller. When a
 * Respondedor is set through PonRespondedor, it answers in place of any dialog. The detail
 * namespace holds the translations: button sets, box setup, filter strings and the default
 * extension.
 */
#include "platform/prompt_pruebas.h"

#include "platform/fin.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

#include <utility>

namespace prompt {

namespace {

// Null means real dialogs are shown. PonRespondedor swaps it.
Respondedor* gRespondedor = nullptr;

QMessageBox::StandardButton BotonQt(Answer a) {
    switch (a) {
    case OK: return QMessageBox::Ok;
    case Cancel: return QMessageBox::Cancel;
    case Abort: return QMessageBox::Abort;
    case Retry: return QMessageBox::Retry;
    case Ignore: return QMessageBox::Ignore;
    case Yes: return QMessageBox::Yes;
    case No: return QMessageBox::No;
    }
    // Reached only for a value outside the enumeration.
    return QMessageBox::NoButton;
}

// The reverse of BotonQt. A button not in the list gives nullopt.
std::optional<Answer> RespuestaDeBoton(QMessageBox::StandardButton b) {
    for (Answer a : {OK, Cancel, Abort, Retry, Ignore, Yes, No})
        if (BotonQt(a) == b) return a;
    return std::nullopt;
}

// The answer of a box closed without a button: YesNo gives No.
Answer Escape(Buttons buttons) {
    switch (buttons) {
    case OKOnly: return OK;
    case AbortRetryIgnore: return Abort;
    case YesNo: return No;
    case OKCancel:
    case YesNoCancel: return Cancel;
    }
    return Cancel;
}

// May be null, and the box then has no parent.
QWidget* Padre() { return QApplication::activeWindow(); }

// The chooser's answer, with the end of the program taken while it was open thrown again.
std::optional<QString> Elegido(const std::optional<QString>& ruta) {
    fin::RelanzaSiTerminado();
    return ruta;
}

}  // namespace

namespace detail {

// The order is the one the default-button index counts in. An unknown set gives OK alone.
std::vector<Answer> AnswersOf(Buttons buttons) {
    switch (buttons) {
    case OKOnly: return {OK};
    case OKCancel: return {OK, Cancel};
    case AbortRetryIgnore: return {Abort, Retry, Ignore};
    case YesNoCancel: return {Yes, No, Cancel};
    case YesNo: return {Yes, No};
    }
    return {OK};
}

std::unique_ptr<QMessageBox> CreateMessageBox(const Message& m, QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setTextFormat(Qt::PlainText);  // paths and user text are never markup
    QString texto = m.text;
    // A carriage return alone ends a line too, as it did in the old boxes.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Run after the CRLF replacement, so a CRLF becomes one line break, not two.
    texto.replace(u'\r', u'\n');
    box->setText(texto);
    box->setWindowTitle(m.title.isEmpty() ? QCoreApplication::applicationName() : m.title);
    switch (m.icon) {
    case Critical: box->setIcon(QMessageBox::Critical); break;
    case Question: box->setIcon(QMessageBox::Question); break;
    case Exclamation: box->setIcon(QMessageBox::Warning); break;
    case Information: box->setIcon(QMessageBox::Information); break;
    case NoIcon: box->setIcon(QMessageBox::NoIcon); break;
    }
    const std::vector<Answer> respuestas = AnswersOf(m.buttons);
    QMessageBox::StandardButtons botones;
    for (Answer a : respuestas) botones |= BotonQt(a);
    box->setStandardButtons(botones);
    // A default beyond the last button falls back to the first, as the old call did.
    const std::size_t porDefecto = std::size_t(m.defaultButton) / 256;
    box->setDefaultButton(BotonQt(respuestas[porDefecto < respuestas.size() ? porDefecto : 0]));
    box->setEscapeButton(BotonQt(Escape(m.buttons)));
    box->setWindowModality(Qt::ApplicationModal);
    // Always application modal. A system-modal message also stays on top.
    if (m.systemModal) box->setWindowFlag(Qt::WindowStaysOnTopHint);
    return box;
}

QStringList QtFilters(const QString& filter) {
    QStringList filtros;
    const QStringList partes = filter.split(u'|');
    static const QRegularExpression parentesisFinal(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    for (qsizetype i = 0; i + 1 < partes.size(); i += 2) {
        QString descripcion = partes[i];
        descripcion.remove(parentesisFinal);  // the patterns are shown from the pattern part
        QStringList patrones;
        for (QString p : partes[i + 1].split(u';', Qt::SkipEmptyParts)) {
            p = p.trimmed();
            if (p == QStringLiteral("*.*")) p = QStringLiteral("*");  // "*.*" meant every file
            if (!p.isEmpty()) patrones << p;
        }
        // An empty pattern part shows every file.
        if (patrones.isEmpty()) patrones << QStringLiteral("*");
        filtros << descripcion.trimmed() + QStringLiteral(" (") + patrones.join(u' ') + u')';
    }
    return filtros;
}

// "/home/a/carta" with ".txt" gives "/home/a/carta.txt". A name with a dot anywhere, or a path
// ending in "/", is left as it is.
QString WithDefaultExtension(const QString& path, const QString& defaultExtension) {
    QString ext = defaultExtension.trimmed();
    if (ext.startsWith(u'.')) ext.remove(0, 1);
    if (ext.isEmpty() || path.isEmpty()) return path;
    const QString nombre = path.section(u'/', -1);
    if (nombre.isEmpty() || nombre.contains(u'.')) return path;
    return path + u'.' + ext;
}

}  // namespace detail

Answer MsgBox(const Message& message) {
    fin::RelanzaSiTerminado();
    if (gRespondedor) {
        const Answer a = gRespondedor->Responde(message);
        fin::RelanzaSiTerminado();
        return a;
    }
    auto box = detail::CreateMessageBox(message, Padre());
    box->exec();
    fin::RelanzaSiTerminado();
    // A box closed without a standard button falls through to the escape answer.
    if (auto* b = box->clickedButton())
        if (auto a = RespuestaDeBoton(box->standardButton(b))) return *a;
    return Escape(message.buttons);
}

Answer MsgBox(const QString& text, Buttons buttons, Icon icon, const QString& title, DefaultButton defaultButton,
              bool systemModal) {
    Message m;
    m.text = text;
    m.buttons = buttons;
    m.icon = icon;
    m.title = title;
    m.defaultButton = defaultButton;
    m.systemModal = systemModal;
    return MsgBox(m);
}

std::optional<QString> ShowOpen(const FileDialog& dialog) {
    // Old flag bits: 4096 means the file must exist, 2048 the folder must exist.
    constexpr int kArchivoDebeExistir = 4096, kRutaDebeExistir = 2048;
    fin::RelanzaSiTerminado();
    if (gRespondedor) return Elegido(gRespondedor->Elige(dialog));

    QFileDialog dlg(Padre(), dialog.title, dialog.initialFolder);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode((dialog.flags & kArchivoDebeExistir) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    const QStringList filtros = detail::QtFilters(dialog.filter);
    if (!filtros.isEmpty()) dlg.setNameFilters(filtros);
    QString ext = dialog.defaultExtension;
    if (ext.startsWith(u'.')) ext.remove(0, 1);
    dlg.setDefaultSuffix(ext);
    if (!dialog.fileName.isEmpty()) dlg.selectFile(dialog.fileName);
    // The chooser is shown again until a name passes or the user cancels, with a warning giving
    // the path in native separators.
    for (;;) {
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return Elegido(std::nullopt);
        // The extension is added before the checks, so the existence test looks at the name that
        // will be returned.
        const QString ruta = detail::WithDefaultExtension(dlg.selectedFiles().constFirst(), dialog.defaultExtension);
        const QFileInfo info(ruta);
        const bool falta = (dialog.flags & kArchivoDebeExistir) ? !info.isFile()
                           : (dialog.flags & kRutaDebeExistir) ? !info.dir().exists()
                                                                : false;
        if (!falta) return Elegido(ruta);
        QMessageBox::warning(&dlg, dialog.title, QDir::toNativeSeparators(ruta) + QStringLiteral("\n") +
                                                     QFileDialog::tr("File not found."));
        fin::RelanzaSiTerminado();
    }
}

// The responder gets a FileDialog marked as a folder. An empty choice from the real dialog becomes
// nullopt.
std::optional<QString> ShowFolder(const QString& title, const QString& initialFolder) {
    fin::RelanzaSiTerminado();
    if (gRespondedor) {
        FileDialog d;
        d.title = title;
        d.initialFolder = initialFolder;
        d.folder = true;
        return Elegido(gRespondedor->Elige(d));
    }
    const QString ruta = QFileDialog::getExistingDirectory(Padre(), title, initialFolder);
    return Elegido(ruta.isEmpty() ? std::nullopt : std::optional<QString>(ruta));
}

// Returns the previous responder, so a test can put it back.
Respondedor* PonRespondedor(Respondedor* respondedor) { return std::exchange(gRespondedor, respondedor); }

}  // namespace prompt
