"""Runs startlog's Windows programs for the tests and the scripts: where the
builds lie, which Wine runs which build (a target, named as its preset is),
the log and its records, prefixes, runs with their output, historial.exe's
page and the stand-in that Windows asks to open it, and the 32-bit guest. It
imports nothing of the tests or the scripts; they import it, with the harness
folder on PYTHONPATH (the Makefile and CTest put it there)."""
