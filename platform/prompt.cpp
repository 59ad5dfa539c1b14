#include "platform/prompt.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>

namespace prompt {

namespace {

PromptScript* gActual = nullptr;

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
    return QMessageBox::NoButton;
}

std::optional<Answer> RespuestaDeBoton(QMessageBox::StandardButton b) {
    for (Answer a : {OK, Cancel, Abort, Retry, Ignore, Yes, No})
        if (BotonQt(a) == b) return a;
    return std::nullopt;
}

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

QString NombreDe(Answer a) {
    switch (a) {
    case OK: return QStringLiteral("OK");
    case Cancel: return QStringLiteral("Cancel");
    case Abort: return QStringLiteral("Abort");
    case Retry: return QStringLiteral("Retry");
    case Ignore: return QStringLiteral("Ignore");
    case Yes: return QStringLiteral("Yes");
    case No: return QStringLiteral("No");
    }
    return {};
}

std::optional<Answer> LeeRespuesta(const QString& texto) {
    bool numero = false;
    const int n = texto.toInt(&numero);
    for (Answer a : {OK, Cancel, Abort, Retry, Ignore, Yes, No})
        if ((numero && n == a) || (!numero && texto.compare(NombreDe(a), Qt::CaseInsensitive) == 0)) return a;
    return std::nullopt;
}

QString Describe(const Recorded& p) {
    if (p.isFileDialog) return QStringLiteral("file dialog \"%1\"").arg(p.fileDialog.title);
    return QStringLiteral("message box \"%1\" (title \"%2\")").arg(p.message.text, p.message.title);
}

[[noreturn]] void Falla(const Recorded& p, const QString& motivo) {
    const QByteArray texto = (QStringLiteral("Unscripted prompt: ") + motivo + QStringLiteral(": ") + Describe(p)).toUtf8();
    // Also on stderr: an exception leaving an event handler may be reported without its text.
    std::fprintf(stderr, "%s\n", texto.constData());
    std::fflush(stderr);
    throw UnscriptedPrompt(texto.toStdString());
}

QString NadaPrevisto(const PromptScript& s, bool esArchivo) {
    if (s.Exhausted()) return QStringLiteral("nothing left in the script");
    return esArchivo ? QStringLiteral("the script's next step answers a message box")
                     : QStringLiteral("the script's next step answers a file dialog");
}

QWidget* Padre() { return QApplication::activeWindow(); }

}  // namespace

namespace detail {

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
        if (patrones.isEmpty()) patrones << QStringLiteral("*");
        filtros << descripcion.trimmed() + QStringLiteral(" (") + patrones.join(u' ') + u')';
    }
    return filtros;
}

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
    if (PromptScript* s = PromptScript::Current()) {
        Recorded r;
        r.message = message;
        bool answered = false;
        const std::optional<QString> texto = s->Next(r, answered);
        if (!answered) Falla(r, NadaPrevisto(*s, false));
        const std::optional<Answer> a = texto ? LeeRespuesta(*texto) : std::nullopt;
        if (!a) Falla(r, QStringLiteral("no answer given"));
        const std::vector<Answer> posibles = detail::AnswersOf(message.buttons);
        if (std::find(posibles.begin(), posibles.end(), *a) == posibles.end())
            Falla(r, QStringLiteral("the box has no button ") + NombreDe(*a));
        return *a;
    }
    auto box = detail::CreateMessageBox(message, Padre());
    box->exec();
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
    constexpr int kArchivoDebeExistir = 4096, kRutaDebeExistir = 2048;
    if (PromptScript* s = PromptScript::Current()) {
        Recorded r;
        r.isFileDialog = true;
        r.fileDialog = dialog;
        bool answered = false;
        std::optional<QString> ruta = s->Next(r, answered);
        if (!answered) Falla(r, NadaPrevisto(*s, true));
        if (!ruta) return std::nullopt;
        ruta = detail::WithDefaultExtension(*ruta, dialog.defaultExtension);
        if ((dialog.flags & kArchivoDebeExistir) && !QFileInfo(*ruta).isFile())
            Falla(r, QStringLiteral("the dialog accepts only an existing file, not ") + *ruta);
        return ruta;
    }

    QFileDialog dlg(Padre(), dialog.title, dialog.initialFolder);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode((dialog.flags & kArchivoDebeExistir) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    const QStringList filtros = detail::QtFilters(dialog.filter);
    if (!filtros.isEmpty()) dlg.setNameFilters(filtros);
    QString ext = dialog.defaultExtension;
    if (ext.startsWith(u'.')) ext.remove(0, 1);
    dlg.setDefaultSuffix(ext);
    if (!dialog.fileName.isEmpty()) dlg.selectFile(dialog.fileName);
    for (;;) {
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
        const QString ruta = detail::WithDefaultExtension(dlg.selectedFiles().constFirst(), dialog.defaultExtension);
        const QFileInfo info(ruta);
        const bool falta = (dialog.flags & kArchivoDebeExistir) ? !info.isFile()
                           : (dialog.flags & kRutaDebeExistir) ? !info.dir().exists()
                                                                : false;
        if (!falta) return ruta;
        QMessageBox::warning(&dlg, dialog.title, QDir::toNativeSeparators(ruta) + QStringLiteral("\n") +
                                                     QFileDialog::tr("File not found."));
    }
}

std::optional<QString> ShowFolder(const QString& title, const QString& initialFolder) {
    if (PromptScript* s = PromptScript::Current()) {
        Recorded r;
        r.isFileDialog = true;
        r.fileDialog.title = title;
        r.fileDialog.initialFolder = initialFolder;
        r.fileDialog.folder = true;
        bool answered = false;
        const std::optional<QString> ruta = s->Next(r, answered);
        if (!answered) Falla(r, NadaPrevisto(*s, true));
        if (ruta && !QFileInfo(*ruta).isDir())
            Falla(r, QStringLiteral("the chooser gives only an existing folder, not ") + *ruta);
        return ruta;
    }
    const QString ruta = QFileDialog::getExistingDirectory(Padre(), title, initialFolder);
    if (ruta.isEmpty()) return std::nullopt;
    return ruta;
}

PromptScript::PromptScript() : previous_(gActual) { gActual = this; }
PromptScript::~PromptScript() { gActual = previous_; }
PromptScript* PromptScript::Current() { return gActual; }

PromptScript& PromptScript::Answer(prompt::Answer answer) {
    queue_.push_back({false, answer, std::nullopt});
    return *this;
}

PromptScript& PromptScript::ChooseFile(const QString& path) {
    queue_.push_back({true, OK, path});
    return *this;
}

PromptScript& PromptScript::CancelFile() {
    queue_.push_back({true, Cancel, std::nullopt});
    return *this;
}

PromptScript& PromptScript::Fallback(Handler handler) {
    fallback_ = std::move(handler);
    return *this;
}

QStringList PromptScript::Texts() const {
    QStringList textos;
    for (const Recorded& p : prompts_) textos << (p.isFileDialog ? p.fileDialog.title : p.message.text);
    return textos;
}

std::optional<QString> PromptScript::Next(const Recorded& prompt, bool& answered) {
    prompts_.push_back(prompt);
    answered = false;
    if (!queue_.empty()) {
        // A step of the other kind stays queued: the test expected a different prompt here.
        if (queue_.front().file != prompt.isFileDialog) return std::nullopt;
        const Step paso = queue_.front();
        queue_.pop_front();
        answered = true;
        return paso.file ? paso.path : std::optional<QString>(QString::number(paso.answer));
    }
    if (!fallback_) return std::nullopt;
    answered = true;
    return fallback_(prompt);
}

}  // namespace prompt
