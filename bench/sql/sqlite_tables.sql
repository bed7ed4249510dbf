-- The benchmark's SQLite table t: the PostgreSQL table's rows, read as CSV from standard input
-- (NULL written as \N, so that it stays apart from the empty text) and stored with SQLite's own
-- types.
create table t (
  id integer primary key,
  qty integer,
  amount numeric(12,2),
  rate numeric(8,4),
  name text,
  code varchar(20),
  created date,
  due date
);
create temp table staging (id, qty, amount, rate, name, code, created, due);
.import --csv /dev/stdin staging
insert into t
select id, nullif(qty, '\N'), nullif(amount, '\N'), nullif(rate, '\N'), nullif(name, '\N'),
       nullif(code, '\N'), nullif(created, '\N'), nullif(due, '\N')
from staging;
