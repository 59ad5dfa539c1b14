-- vhf.mdb: the VHF station list: a station's locator and the period it dates from.
-- UpDate is text: YY, YYYY, M/YY, MM/YY or MM/YYYY. UPDATE is an SQL keyword, so
-- statements write the column quoted: [UpDate] or "UpDate".

CREATE TABLE vhf (
    Call TEXT COLLATE NOCASE,
    Locator TEXT COLLATE NOCASE,
    "UpDate" TEXT COLLATE NOCASE
);
CREATE INDEX vhfCall ON vhf (Call);
