-- The tables that a configuration database "Config.a" must bring, in the
-- current layout, with the rows the program needs: sixteen groups and one
-- PBX row. The administrator account is added by zelmora-make-config with
-- its own password. The program itself creates AtaList, SystemLogs and
-- BroadcastLog at its first start.
--
-- Column order is part of the format: readers address columns by position.
-- Booleans are the texts 'true' and 'false'.

CREATE TABLE "SysParameter" ("LocalIP" VARCHAR, "LocalPort" INTEGER);

CREATE TABLE "SysUserInfo" ("UserID" VARCHAR PRIMARY KEY NOT NULL, "UserName" VARCHAR, "UserPassword" VARCHAR,
    "UserGroup" INTEGER, "UseState" BOOL, "NoteText" VARCHAR);

CREATE TABLE "DeviceLists" ("CustomerNO" VARCHAR PRIMARY KEY NOT NULL, "CustomerPwd" VARCHAR, "UseState" BOOL,
    "UserName" VARCHAR, "NoteText" VARCHAR, "UserInfo" VARCHAR, "HostInfo" VARCHAR, "HostPort" INTEGER,
    "RecvAddr" VARCHAR, "RecvPort" INTEGER, "STime" DATETIME, "ETime" DATETIME, "LocalIP" VARCHAR,
    "LocalPort" INTEGER, "Volume" INTEGER);

CREATE TABLE "DeviceGroup" ("GroupID" VARCHAR, "CustomerNO" VARCHAR, "UseState" BOOL DEFAULT 'true');

CREATE TABLE "GroupInfo" ("GroupID" VARCHAR PRIMARY KEY NOT NULL, "Name" VARCHAR, "NoteText" VARCHAR);

CREATE TABLE "PBXInfo" ("ServerIP" VARCHAR, "ServerPort" INTEGER, "UserName" VARCHAR, "UserPassword" VARCHAR,
    "UseState" BOOL, "IntervalTime" INTEGER, "NoteText" VARCHAR, "IvrInspect" BOOL, "IvrPassword" VARCHAR,
    "PromptMusic" VARCHAR, "EndMusic" VARCHAR, "Volume" INTEGER, "DefaultVolume" BOOL);

CREATE TABLE "DMZ" ("HostAddr" VARCHAR PRIMARY KEY NOT NULL, "HostName" VARCHAR, "UseState" BOOL,
    "NoteText" VARCHAR, "PromptMusic" VARCHAR, "EndMusic" VARCHAR, "Volume" INTEGER DEFAULT 35,
    "DefaultVolume" BOOL DEFAULT 'true');

CREATE TABLE "PlanOne" ("LogID" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "PlanName" VARCHAR,
    "PlanDateTime" VARCHAR, "TargetType" INTEGER, "TargetID" VARCHAR, "UseState" BOOL,
    "RunDateTime" VARCHAR DEFAULT NULL, "PromptMusic" VARCHAR, "PlanMusic" VARCHAR, "EndMusic" VARCHAR,
    "NoteText" VARCHAR, "Volume" INTEGER, "DefaultVolume" BOOL, "DelayPlayTime" INTEGER, "RepeatTime" INTEGER,
    "PlaySource" INTEGER, "MicrophoneSource" VARCHAR, "PlayMicrophoneTime" INTEGER, "PlanMusic2" VARCHAR,
    "PlanMusic3" VARCHAR);

CREATE TABLE "PlanDay" ("LogID" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "PlanName" VARCHAR,
    "StartDate" VARCHAR, "EndDate" VARCHAR, "PlanTime" VARCHAR, "TargetType" INTEGER, "TargetID" VARCHAR,
    "UseState" BOOL, "RunDateTime" VARCHAR DEFAULT NULL, "PromptMusic" VARCHAR, "PlanMusic" VARCHAR,
    "EndMusic" VARCHAR, "OnSaturday" BOOL, "OnSunday" BOOL, "NoteText" VARCHAR, "Volume" INTEGER,
    "DefaultVolume" BOOL, "DelayPlayTime" INTEGER, "RepeatTime" INTEGER, "PlaySource" INTEGER,
    "MicrophoneSource" VARCHAR, "PlayMicrophoneTime" INTEGER, "OnMonday" BOOL, "OnTuesday" BOOL,
    "OnWednesday" BOOL, "OnThursday" BOOL, "OnFriday" BOOL, "PlanMusic2" VARCHAR, "PlanMusic3" VARCHAR);

CREATE TABLE "PlanMonthy" ("LogID" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "PlanName" VARCHAR,
    "PlanDateTime" VARCHAR, "TargetType" INTEGER, "TargetID" VARCHAR, "UseState" BOOL,
    "RunDateTime" VARCHAR DEFAULT NULL, "PromptMusic" VARCHAR, "PlanMusic" VARCHAR, "EndMusic" VARCHAR,
    "NoteText" VARCHAR, "Volume" INTEGER, "DefaultVolume" BOOL, "DelayPlayTime" INTEGER, "RepeatTime" INTEGER,
    "PlaySource" INTEGER, "MicrophoneSource" VARCHAR, "PlayMicrophoneTime" INTEGER, "RunDay" VARCHAR,
    "StartDate" VARCHAR, "EndDate" VARCHAR, "PlanMusic2" VARCHAR, "PlanMusic3" VARCHAR);

CREATE TABLE "PlanToday" ("LogID" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "PlanName" VARCHAR,
    "PlanDateTime" VARCHAR, "TargetType" INTEGER, "TargetID" VARCHAR, "UseState" BOOL,
    "RunDateTime" VARCHAR DEFAULT NULL, "PromptMusic" VARCHAR, "PlanMusic" VARCHAR, "EndMusic" VARCHAR,
    "NoteText" VARCHAR, "Volume" INTEGER, "DefaultVolume" BOOL, "DelayPlayTime" INTEGER, "RepeatTime" INTEGER,
    "PlaySource" INTEGER, "MicrophoneSource" VARCHAR, "PlayMicrophoneTime" INTEGER, "PlanMusic2" VARCHAR,
    "PlanMusic3" VARCHAR, "PlanDate" VARCHAR);

CREATE TABLE "PlanNow" ("LogID" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "PlanName" VARCHAR,
    "TargetType" INTEGER, "TargetID" VARCHAR, "RunDateTime" VARCHAR DEFAULT NULL, "PromptMusic" VARCHAR,
    "PlanMusic" VARCHAR, "EndMusic" VARCHAR, "NoteText" VARCHAR, "Volume" INTEGER, "DefaultVolume" BOOL,
    "DelayPlayTime" INTEGER, "RepeatTime" INTEGER, "PlaySource" INTEGER, "MicrophoneSource" VARCHAR,
    "PlayMicrophoneTime" INTEGER, "PlanMusic2" VARCHAR, "PlanMusic3" VARCHAR);

INSERT INTO "GroupInfo" VALUES ('01', 'Group 01', ''), ('02', 'Group 02', ''), ('03', 'Group 03', ''),
    ('04', 'Group 04', ''), ('05', 'Group 05', ''), ('06', 'Group 06', ''), ('07', 'Group 07', ''),
    ('08', 'Group 08', ''), ('09', 'Group 09', ''), ('10', 'Group 10', ''), ('11', 'Group 11', ''),
    ('12', 'Group 12', ''), ('13', 'Group 13', ''), ('14', 'Group 14', ''), ('15', 'Group 15', ''),
    ('16', 'Group 16', '');

INSERT INTO "PBXInfo" VALUES ('', 5060, '', '', 'false', 120, '', 'false', '', '', '', 35, 'true');
