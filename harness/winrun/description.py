"""The description of a run that is not the default one: which target runs the
programs and where things lie, as a JSON file named by STARTLOG_RUN. The guest
gets one in its share; a machine whose own Wine runs the PE32 writes one under
build/. Values pass as JSON strings, so spaces and quotes arrive unharmed."""
import functools
import json
import os
import pathlib

VARIABLE = "STARTLOG_RUN"


def write(path, description):
    path = pathlib.Path(path)
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(json.dumps(description, indent=2, sort_keys=True) + "\n", encoding="utf-8")
    return path


def read(path):
    return json.loads(pathlib.Path(path).read_text(encoding="utf-8"))


@functools.lru_cache(maxsize=None)
def current():
    """The description this process runs under, or {} for the default run."""
    path = os.environ.get(VARIABLE)
    return read(path) if path else {}
