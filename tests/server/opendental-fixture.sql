-- A day of an Open Dental practice, for the bridge tests: the four tables the bridge reads, with Open
-- Dental's own table and column names and types but only the columns the bridge uses. Times are
-- relative to CURDATE(), so the day is always today. Statements end with a semicolon at the end of a
-- line; the tests run them one by one in a database of their own.

CREATE TABLE patient (
  PatNum bigint(20) NOT NULL AUTO_INCREMENT,
  LName varchar(100) NOT NULL DEFAULT '',
  FName varchar(100) NOT NULL DEFAULT '',
  Preferred varchar(100) NOT NULL DEFAULT '',
  PRIMARY KEY (PatNum)
) DEFAULT CHARSET=utf8mb4;

CREATE TABLE provider (
  ProvNum bigint(20) NOT NULL AUTO_INCREMENT,
  Abbr varchar(255) NOT NULL DEFAULT '',
  PRIMARY KEY (ProvNum)
) DEFAULT CHARSET=utf8mb4;

CREATE TABLE operatory (
  OperatoryNum bigint(20) NOT NULL AUTO_INCREMENT,
  OpName varchar(255) NOT NULL DEFAULT '',
  ItemOrder smallint(5) unsigned NOT NULL DEFAULT 0,
  PRIMARY KEY (OperatoryNum)
) DEFAULT CHARSET=utf8mb4;

-- AptStatus: 1 Scheduled, 2 Complete, 3 UnschedList, 4 ASAP, 5 Broken, 6 Planned, 7 PtNote,
-- 8 PtNoteCompleted. A time not set is 0001-01-01 00:00:00.
CREATE TABLE appointment (
  AptNum bigint(20) NOT NULL AUTO_INCREMENT,
  PatNum bigint(20) NOT NULL,
  AptStatus tinyint(4) NOT NULL,
  Op bigint(20) NOT NULL,
  ProvNum bigint(20) NOT NULL,
  ProvHyg bigint(20) NOT NULL DEFAULT 0,
  AptDateTime datetime NOT NULL DEFAULT '0001-01-01 00:00:00',
  ProcDescript varchar(255) NOT NULL DEFAULT '',
  IsHygiene tinyint(4) NOT NULL DEFAULT 0,
  DateTimeArrived datetime NOT NULL DEFAULT '0001-01-01 00:00:00',
  DateTimeSeated datetime NOT NULL DEFAULT '0001-01-01 00:00:00',
  DateTimeDismissed datetime NOT NULL DEFAULT '0001-01-01 00:00:00',
  PRIMARY KEY (AptNum),
  KEY PatNum (PatNum),
  KEY Op (Op),
  KEY AptDateTime (AptDateTime)
) DEFAULT CHARSET=utf8mb4;

INSERT INTO provider (ProvNum, Abbr) VALUES (1, 'DOC1'), (2, 'HYG1'), (3, 'DOC2');

-- Op 2 comes before Op 1 in Open Dental's own order.
INSERT INTO operatory (OperatoryNum, OpName, ItemOrder) VALUES
  (1, 'Op 1', 1), (2, 'Op 2', 0), (3, 'Ortho Chair', 2);

INSERT INTO patient (PatNum, LName, FName, Preferred) VALUES
  (10, 'Smith', 'John', ''), (11, 'Lee', 'Ann', ''), (12, 'Garcia', 'Roberto', 'Bobby'),
  (13, 'Okafor', 'Chidi', ''), (14, 'Novak', 'Eva', ''), (15, 'Brown', 'Sam', ''),
  (16, 'Ito', 'Ken', ''), (17, 'Khan', 'Sara', '');

-- Today, as the schedule should show it.
INSERT INTO appointment (AptNum, PatNum, AptStatus, Op, ProvNum, ProvHyg, AptDateTime, ProcDescript,
                         IsHygiene, DateTimeArrived, DateTimeSeated, DateTimeDismissed) VALUES
  (406, 17, 1, 2, 3, 0, CURDATE(), 'Emergency Exam', 0,
   '0001-01-01 00:00:00', '0001-01-01 00:00:00', '0001-01-01 00:00:00'),
  (101, 10, 2, 1, 1, 0, CURDATE() + INTERVAL 480 MINUTE, 'Comp Ex, 4BW', 0,
   CURDATE() + INTERVAL 475 MINUTE, CURDATE() + INTERVAL 481 MINUTE, CURDATE() + INTERVAL 540 MINUTE),
  (201, 13, 1, 2, 1, 2, CURDATE() + INTERVAL 510 MINUTE, 'Prophy, FMX', 1,
   CURDATE() + INTERVAL 505 MINUTE, CURDATE() + INTERVAL 511 MINUTE, CURDATE() + INTERVAL 560 MINUTE),
  (301, 16, 4, 3, 3, 0, CURDATE() + INTERVAL 540 MINUTE, 'Pano, Consult', 0,
   '0001-01-01 00:00:00', '0001-01-01 00:00:00', '0001-01-01 00:00:00'),
  (102, 12, 1, 1, 1, 0, CURDATE() + INTERVAL 570 MINUTE, 'Crown Prep #14', 0,
   CURDATE() + INTERVAL 560 MINUTE, CURDATE() + INTERVAL 571 MINUTE, '0001-01-01 00:00:00'),
  (202, 14, 1, 2, 3, 0, CURDATE() + INTERVAL 600 MINUTE, 'Perio Maint', 0,
   CURDATE() + INTERVAL 595 MINUTE, '0001-01-01 00:00:00', '0001-01-01 00:00:00'),
  (203, 15, 5, 2, 3, 0, CURDATE() + INTERVAL 780 MINUTE, 'Ext #1', 0,
   '0001-01-01 00:00:00', '0001-01-01 00:00:00', '0001-01-01 00:00:00'),
  (103, 11, 1, 1, 1, 0, CURDATE() + INTERVAL 780 MINUTE, 'Fill MO #30', 0,
   '0001-01-01 00:00:00', '0001-01-01 00:00:00', '0001-01-01 00:00:00');

-- Not on today's schedule: the unscheduled list, a planned appointment, a patient note, yesterday,
-- and tomorrow from its first second.
INSERT INTO appointment (AptNum, PatNum, AptStatus, Op, ProvNum, AptDateTime, ProcDescript) VALUES
  (401, 17, 3, 1, 1, CURDATE() + INTERVAL 900 MINUTE, 'Unscheduled'),
  (402, 17, 6, 1, 1, CURDATE() + INTERVAL 960 MINUTE, 'Planned'),
  (403, 17, 7, 2, 1, CURDATE() + INTERVAL 720 MINUTE, 'Patient note'),
  (404, 17, 1, 1, 1, CURDATE() - INTERVAL 840 MINUTE, 'Yesterday'),
  (405, 17, 1, 1, 1, CURDATE() + INTERVAL 1 DAY, 'Tomorrow');
