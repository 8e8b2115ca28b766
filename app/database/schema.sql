-- Selvanto database: tables, keys and generators, and the election contexts shipped with it.
-- Text columns are Windows-1252 (the database's default character set).

create table VERSIONE (
    NUMERO integer not null,
    DATA date
);

create table CONTESTO (
    CONTESTO_ID integer not null primary key,
    ANNO integer,
    TIPO varchar(3),
    SIGLA varchar(40),
    NOME varchar(250),
    MAXVOCI integer,
    NUMCOL integer
);

-- An election belongs to a context; a deleted context leaves its elections without one.
create table ELEZIONE (
    ELEZIONE_ID integer not null primary key,
    ANNO integer,
    TIPO varchar(3),
    NOME varchar(100),
    CONTESTO_ID integer references CONTESTO (CONTESTO_ID) on delete set null,
    CONTESTO_DESCR varchar(250),
    AREE_COD varchar(40),
    AREE_DESCRIZIONE varchar(250)
);

-- The list number is unique within its election: a repeated number is refused on post.
create table LISTE (
    LISTE_ID integer not null primary key,
    ELEZIONE_ID integer not null references ELEZIONE (ELEZIONE_ID) on delete cascade,
    NOME varchar(250),
    TIPO varchar(20),
    NUMERO integer,
    SINDACO varchar(150),
    constraint UQ_LISTE_NUMERO unique (ELEZIONE_ID, NUMERO)
);

-- Candidates go with their list.
create table CANDIDATI (
    CANDIDATI_ID integer not null primary key,
    LISTE_ID integer not null references LISTE (LISTE_ID) on delete cascade,
    NUMERO integer,
    NOME varchar(150)
);

create table LISTAREG (
    LISTAREG_ID integer not null primary key,
    ELEZIONE_ID integer not null references ELEZIONE (ELEZIONE_ID) on delete cascade,
    NUMERO integer,
    NOME varchar(250),
    constraint UQ_LISTAREG_NUMERO unique (ELEZIONE_ID, NUMERO)
);

create table IMPOSTAZIONI (
    SIGLA varchar(40) not null primary key,
    VAL_S varchar(1000),
    VAL_I integer,
    VAL_F double precision
);

create table COMUNI (
    CODICE varchar(4) not null primary key,
    COD_I varchar(6),
    COMUNE varchar(100),
    PROVINCIA varchar(60),
    PROV varchar(2),
    CAP varchar(5),
    REG varchar(60)
);

create index IX_COMUNI_COMUNE on COMUNI (COMUNE);

create generator GEN_ELEZIONE_ID;
create generator GEN_LISTE_ID;
create generator GEN_CANDIDATI_ID;
create generator GEN_LISTAREG_ID;

-- The municipal elections of 2016: one list per label page up to 15,000 inhabitants, two above.
insert into CONTESTO (CONTESTO_ID, ANNO, TIPO, SIGLA, NOME, MAXVOCI, NUMCOL)
values (1, 2016, 'COM', 'COM_2016_1',
        'Elezioni del Consiglio Comunale 2016 (comuni fino a 15.000 abitanti)', 16, 1);
insert into CONTESTO (CONTESTO_ID, ANNO, TIPO, SIGLA, NOME, MAXVOCI, NUMCOL)
values (2, 2016, 'COM', 'COM_2016_2',
        'Elezioni del Consiglio Comunale 2016 (comuni oltre 15.000 abitanti)', 48, 2);
