"""Where the source, the builds and the release lie, and the programs of a
build, each by one name. The folders come from the run's description
(winrun.description) when it names them, worked out on first use."""
import dataclasses
import pathlib

from winrun import description

SOURCE = pathlib.Path(__file__).resolve().parents[1]
PRESETS = ("win64", "win32")

# The Windows programs a build makes: the program itself; hold_file, which
# holds a file open without sharing until a second file appears; sign_in,
# which starts each command of the per-user Run key as a sign-in does; and
# floor, the benchmark's floor, a program that only ends.
PROGRAM_NAMES = ("startlog", "hold_file", "sign_in", "floor")


def build():
    """The build folder: build/ in the source, unless the run says otherwise."""
    return pathlib.Path(description.current().get("build", SOURCE / "build"))


def dist():
    """The release folder that make dist wrote."""
    return pathlib.Path(description.current().get("dist", SOURCE / "dist"))


def artifacts():
    """Where the tests leave what a person may want to look at (screenshots)."""
    return build() / "e2e-artifacts"


@dataclasses.dataclass(frozen=True)
class Programs:
    """The programs of a build, in its folder, each by its name."""
    folder: pathlib.Path

    def __getattr__(self, name):
        if name not in PROGRAM_NAMES:
            raise AttributeError(f"no program {name!r}; a build makes {PROGRAM_NAMES}")
        return self.folder / f"{name}.exe"


def programs(preset):
    """The programs that a preset's build made on this machine."""
    if preset not in PRESETS:
        raise ValueError(f"no Windows preset {preset!r}; there are {PRESETS}")
    return Programs(build() / preset)


def shipped():
    """The shipped program: the PE32 the win32 preset builds."""
    return programs("win32").startlog
