-- Sample user language (French), deliberately partial: the keys it lacks fall back to
-- the English texts.

INSERT INTO Language (Nombre, Texto) VALUES
    ('BRTWPrincipal', 'Bralto'),
    ('Buscando', 'Recherche'),
    ('Atencion', 'Attention'),
    ('Info', 'Information'),
    ('Indicativo:', 'Indicatif :'),
    ('Nombre:', 'Prénom :'),
    ('Apellido:', 'Nom :'),
    ('Direccion:', 'Adresse :'),
    ('Ciudad:', 'Ville :'),
    ('Pais:', 'Pays :'),
    ('BAceptar', '&OK'),
    ('BCancelar', '&Annuler');
