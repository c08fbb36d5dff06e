"""Where the source, the builds and the release lie, and the programs of a
build, each by one name. The folders come from the run's description
(winrun.description) when it names them, worked out on first use."""
import dataclasses
import pathlib

from winrun import description

SOURCE = pathlib.Path(__file__).resolve().parents[2]
PRESETS = ("win64", "win32")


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
    """The programs of a build, in its folder, each by its name: the program
    itself (startlog), the bench's floor and the tests' helpers, which the
    build's rules name (cmake/windows_program.cmake)."""
    folder: pathlib.Path

    def __getattr__(self, name):
        if name.startswith("_"):
            raise AttributeError(name)
        return self.folder / f"{name}.exe"


def programs(preset):
    """The programs that a preset's build made on this machine."""
    if preset not in PRESETS:
        raise ValueError(f"no Windows preset {preset!r}; there are {PRESETS}")
    return Programs(build() / preset)


def shipped():
    """The shipped program: the PE32 the win32 preset builds."""
    return programs("win32").startlog
