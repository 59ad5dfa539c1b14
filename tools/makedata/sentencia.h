// A prepared SQLite statement that is run once per row of values; internal to makedata.
#pragma once

#include "datafolder.h"

#include <QString>

#include <optional>

#include <sqlite3.h>

namespace datafolder {

class Sentencia {
public:
    Sentencia(sqlite3* db, const QString& sql) : db_(db) {
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &st_, nullptr) != SQLITE_OK)
            throw Error(QStringLiteral("Cannot prepare \"%1\": %2").arg(sql, QString::fromUtf8(sqlite3_errmsg(db))));
    }
    ~Sentencia() { sqlite3_finalize(st_); }
    Sentencia(const Sentencia&) = delete;
    Sentencia& operator=(const Sentencia&) = delete;

    // Parameters count from 1, as in the SQL text.
    Sentencia& Texto(int i, const QString& v) {
        const QByteArray utf8 = v.toUtf8();
        sqlite3_bind_text(st_, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Sentencia& Entero(int i, qint64 v) { sqlite3_bind_int64(st_, i, v); return *this; }
    Sentencia& Real(int i, std::optional<double> v) {
        if (v) sqlite3_bind_double(st_, i, *v); else sqlite3_bind_null(st_, i);
        return *this;
    }
    // An empty text is stored as NULL: an empty field of the old engine.
    Sentencia& TextoONulo(int i, const QString& v) {
        if (v.isEmpty()) sqlite3_bind_null(st_, i); else Texto(i, v);
        return *this;
    }

    void Ejecuta() {
        const int rc = sqlite3_step(st_);
        const QString error = QString::fromUtf8(sqlite3_errmsg(db_));
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
        if (rc != SQLITE_DONE) throw Error(QStringLiteral("Cannot write a row: %1").arg(error));
    }

private:
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
};

}  // namespace datafolder
