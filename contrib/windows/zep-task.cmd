@echo off
rem The nightly ZEP run for the Task Scheduler (zep-task.xml runs it).
rem Set the host's drives and its directory here, then register the task:
rem
rem   schtasks /Create /TN "ZEP nightly" /XML zep-task.xml
rem
rem or, without the XML, every night at 06:30 as the host's own account:
rem
rem   schtasks /Create /TN "ZEP nightly" /SC DAILY /ST 06:30 /TR "C:\ZEP\zep-task.cmd"
rem
rem A drive without its variable is the Windows drive of that letter.
set ZEP_DRIVE_C=D:\dosbox\c
set GTPATH=C:\GT
rem The run's console lines, after those of the nights before.
"%~dp0zep.exe" /D:3 >> "%~dp0zep-nightly.log" 2>&1
