-- Sample IOTA references.

INSERT INTO "References" (Code, Description) VALUES
    ('AF-004', 'Canary Islands'),
    ('AS-007', 'Honshu'),
    ('EU-004', 'Baleares'),
    ('EU-005', 'Great Britain'),
    ('EU-014', 'Corsica'),
    ('EU-025', 'Sicily'),
    ('OC-001', 'Australia');
