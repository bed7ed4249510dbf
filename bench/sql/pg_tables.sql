-- The benchmark's PostgreSQL tables. t: 1,000,000 rows of integers, numerics, 20-character texts
-- and dates with some NULLs, and now and then a text CSV has to quote (quotes and a comma, a line
-- break, an empty text) or that is not ASCII. t10m: the same rows ten times over (ids kept apart),
-- unlogged, since it is made to be read and thrown away.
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
insert into t
select i,
       case when i % 10 = 0 then null else (i::bigint * 7919) % 100000 end,
       case when i % 17 = 0 then null else ((i::bigint * 104729) % 2000000000 - 1000000000) / 100.0 end,
       (i % 100000) / 10000.0,
       case when i % 23 = 0 then null
            when i % 1009 = 0 then ''
            when i % 997 = 0 then rpad('say "hi", then', 20, '.')
            when i % 991 = 0 then rpad(E'two\nlines', 20, '.')
            when i % 983 = 0 then rpad('Grüße aus Köln', 20, '.')
            else substr(md5(i::text), 1, 20) end,
       case when i % 11 = 0 then null else 'C' || lpad(i::text, 19, '0') end,
       date '2000-01-01' + i % 9000,
       case when i % 7 = 0 then null else date '2020-01-01' + (i * 37) % 3650 end
from generate_series(1, 1000000) i;
-- The monitor's related side is t four times over, joined on four indexed columns; its master is
-- a hundred rows of t.
create index t_qty on t (qty);
create index t_code on t (code);
create index t_created on t (created);
create table monitor_master as select id, qty, code, created from t where id % 10000 = 1;
alter table monitor_master add primary key (id);
vacuum (freeze, analyze) t;
vacuum analyze monitor_master;

create unlogged table t10m as
select k * 1000000 + t.id as id, qty, amount, rate, name, code, created, due
from generate_series(0, 9) k cross join t;
vacuum (freeze, analyze) t10m;
