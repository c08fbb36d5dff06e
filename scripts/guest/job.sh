#!/bin/bash
# The guest's job, the same at every boot: the run that /share/run.json
# describes, run by the package's own runner.
cd /share/src && PYTHONPATH=/share/src/harness:/share/src/facts PYTHONDONTWRITEBYTECODE=1 exec python3 -m winrun.job /share/run.json
