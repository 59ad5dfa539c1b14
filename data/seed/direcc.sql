-- Sample address book.

INSERT INTO direcc (Indicativo, Nombre, Direccion, Ciudad, CodPostal, Provincia, Pais, Locator,
                    Telefono, EMail, QSLManager, QSLDirecta, NroQSOs, FechaAlta, Observaciones) VALUES
    ('DL1ABC', 'Klaus Becker', 'Lindenstrasse 4', 'Berlin', '10969', '', 'Germany', 'JO62QM',
     '', 'dl1abc@example.org', '', 1, 1, '2024-03-02 00:00:00', ''),
    ('K1XYZ', 'John Miller', '12 Elm Street', 'Boston, MA', '02108', 'MA', 'United States', 'FN42LI',
     '', '', '', 0, 1, '2024-03-04 00:00:00', 'QSL via LoTW'),
    ('EA4ABC', 'Ana Garcia', 'C/ Alcala, 100', 'Madrid', '28009', 'M', 'Spain', 'IN80DK',
     NULL, NULL, NULL, NULL, NULL, '2024-03-08 00:00:00', NULL);
