-- User language database (named by Configuracion.FicIdioma, used with language 4): the
-- user's own texts by key; a key missing here falls back to the English table.

CREATE TABLE Language (Nombre TEXT COLLATE NOCASE NOT NULL, Texto LONGTEXT COLLATE NOCASE);
CREATE UNIQUE INDEX LanguageNombre ON Language (Nombre);
