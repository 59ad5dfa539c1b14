/*
 * Reads and writes the single record of table Bralto. Both go through the same query and take its
 * first record. Reading turns each Null field into an unset optional through Lee. Saving writes
 * only the set fields through Pon, so a caller can change some settings and leave the rest as the
 * table holds them.
 */
#include "lookup/modulocb_registro.h"

#include "lookup/salir.h"
#include "platform/db.h"
#include "platform/prompt.h"
#include "shared/modulo.h"

#include <QVariant>

namespace modulocb {

namespace {

const QString Consulta = QStringLiteral("SELECT * FROM Bralto;");

// The conversion runs only on a non-Null value, so a Null never becomes an empty string or zero.
template <class T, class Conversion>
std::optional<T> Lee(dao::Recordset& rs, const char* campo, Conversion conversion) {
    const QVariant v = rs.Fields(QString::fromLatin1(campo)).Value();
    if (v.isNull()) return std::nullopt;
    return conversion(v);
}

std::optional<QString> Texto(dao::Recordset& rs, const char* campo) {
    return Lee<QString>(rs, campo, [](const QVariant& v) { return v.toString(); });
}

std::optional<double> Numero(dao::Recordset& rs, const char* campo) {
    return Lee<double>(rs, campo, [](const QVariant& v) { return v.toDouble(); });
}

// An unset value leaves the field as the record holds it.
template <class T>
void Pon(dao::Recordset& rs, const char* campo, const std::optional<T>& valor) {
    if (valor) rs.Fields(QString::fromLatin1(campo)) = QVariant::fromValue(*valor);
}

}  // namespace

void AvisaSinRegistro() {
    prompt::MsgBox("Configuration data record not found", prompt::OKOnly, prompt::Critical, "Configuration error");
}

RegistroBralto LeeRegistroBralto() {
    dao::Recordset rs = modulo::Estado().dbConfig.OpenRecordset(Consulta);
    // Without a record the program cannot start: the user is told and the program ends.
    if (rs.Eof()) {
        AvisaSinRegistro();
        SalirPrograma();
    }
    RegistroBralto r;
    r.DriveCD = Texto(rs, "DriveCD");
    r.Origen = Texto(rs, "Origen");
    r.CB = Texto(rs, "CB");
    r.UsarProxy = Lee<bool>(rs, "UsarProxy", [](const QVariant& v) { return v.toBool(); });
    r.Proxy = Texto(rs, "Proxy");
    // Read as a 64-bit integer; narrowing to EstadoCB's int is the caller's.
    r.Puerto = Lee<qint64>(rs, "Puerto", [](const QVariant& v) { return v.toLongLong(); });
    r.Usuario = Texto(rs, "Usuario");
    r.Password = Texto(rs, "Password");
    r.PosY = Numero(rs, "PosY");
    r.PosX = Numero(rs, "PosX");
    r.Alto = Numero(rs, "Alto");
    r.Ancho = Numero(rs, "Ancho");
    rs.Close();
    return r;
}

bool GuardaRegistroBralto(const RegistroBralto& r) {
    dao::Recordset rs = modulo::Estado().dbConfig.OpenRecordset(Consulta);
    // Unlike reading, a missing record only returns false, after the message.
    if (rs.Eof()) {
        AvisaSinRegistro();
        return false;
    }
    // The place fields are stored single-precision, so a double is narrowed before it is written;
    // unset stays unset.
    const auto sencillo = [](const std::optional<double>& v) { return v ? std::optional<float>(float(*v)) : std::nullopt; };
    // Every assignment sits between Edit and Update, and only Update writes them to the table.
    rs.Edit();
    Pon(rs, "DriveCD", r.DriveCD);
    Pon(rs, "Origen", r.Origen);
    Pon(rs, "CB", r.CB);
    Pon(rs, "UsarProxy", r.UsarProxy);
    Pon(rs, "Proxy", r.Proxy);
    Pon(rs, "Puerto", r.Puerto);
    Pon(rs, "Usuario", r.Usuario);
    Pon(rs, "Password", r.Password);
    Pon(rs, "PosY", sencillo(r.PosY));
    Pon(rs, "PosX", sencillo(r.PosX));
    Pon(rs, "Alto", sencillo(r.Alto));
    Pon(rs, "Ancho", sencillo(r.Ancho));
    rs.Update();
    rs.Close();
    return true;
}

}  // namespace modulocb
