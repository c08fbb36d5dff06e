"""The joiner, scripts/make-history-page.py, and the page it joins, with no
browser: it needs esbuild alone."""
import pathlib
import shutil
import tempfile
import unittest

import facts
from browsers import joined_page
from winrun import layout


class JoinerTest(unittest.TestCase):
    """The joined page: one file, the same bytes every time, within its size,
    with the one place where historial.exe puts the log; and sources that
    would break it refused."""

    def sources(self, name="page"):
        """A copy of page/ to change, in a folder called `name`."""
        root = pathlib.Path(tempfile.mkdtemp(prefix="startlog-joiner-"))
        self.addCleanup(shutil.rmtree, root, ignore_errors=True)
        return pathlib.Path(shutil.copytree(layout.SOURCE / "page", root / name,
                                            ignore=shutil.ignore_patterns("*.png")))

    def test_two_builds_are_the_same_bytes_within_budget(self):
        root = pathlib.Path(tempfile.mkdtemp(prefix="startlog-joiner-"))
        self.addCleanup(shutil.rmtree, root, ignore_errors=True)
        (root / "a").mkdir()
        (root / "b").mkdir()
        first = joined_page.build(root / "a").read_bytes()
        self.assertEqual(first, joined_page.build(root / "b").read_bytes())
        self.assertLess(len(first), joined_page.joiner().SIZE_CEILING)
        text = first.decode("utf-8")
        self.assertNotIn("\r", text)
        self.assertNotRegex(text, r"<script[^>]*\ssrc=|<link[^>]*stylesheet")
        self.assertEqual(text.count("<script>"), 1, "the scripts as one")
        self.assertEqual(text.count("Content-Security-Policy"), 1)
        self.assertLess(text.index("Content-Security-Policy"), min(text.index("<style"), text.index("<script")))
        self.assertNotIn("unsafe", text[:text.index("<style")])
        self.assertEqual(text.count(facts.LOG_MARKER), 1)

    def test_the_same_sources_make_the_same_page_wherever_they_are(self):
        make = joined_page.joiner()
        here, there = self.sources("page"), self.sources("Mis fuentes ñ")
        page = make.page_text(here)
        self.assertEqual(page, make.page_text(there))
        self.assertNotIn(here.parent.name, page)
        self.assertNotIn("esbuild", page.lower())

    def test_closing_tags_in_strings_do_not_end_their_element(self):
        make = joined_page.joiner()
        sources = self.sources()
        with open(sources / "strings.js", "a", encoding="utf-8") as script:
            script.write('window.closing = ["</script>", `</SCRIPT ${1}`];\n')
        with open(sources / "style.css", "a", encoding="utf-8") as style:
            style.write('.closing::after { content: "</style>"; }\n')
        page = make.page_text(sources).lower()
        self.assertEqual(page.count("</script"), 1)
        self.assertEqual(page.count("</style"), page.count("<style>"))

    def test_an_element_its_content_would_end_is_refused(self):
        make = joined_page.joiner()
        for tag, text in [("script", 'a = "</script>";'), ("script", "/* </SCRIPT */"),
                          ("style", 'a::after{content:"</style "}')]:
            with self.subTest(text):
                with self.assertRaisesRegex(SystemExit, f"holds </{tag}"):
                    make.inline_element(tag, "a source", text)
        self.assertEqual(make.inline_element("script", "a source", 'a="<\\/script>";\n'),
                         '<script>\na="<\\/script>";\n</script>')

    def test_sources_that_would_break_the_page_are_refused(self):
        make = joined_page.joiner()
        oversize = "<p>" + "x" * make.SIZE_CEILING + "</p>\n</main>"
        for name, source, change, refusal in [
                ("no place for the log", "page.html", lambda t: t.replace(make.LOG_MARKER, ""), "startlog:log"),
                ("two places for the log", "page.html", lambda t: t.replace("</main>", make.LOG_MARKER + "\n</main>"),
                 "startlog:log"),
                ("an image from a file", "page.html", lambda t: t.replace("</main>", '<img src="logo.png">\n</main>'),
                 "refers outside"),
                ("a stylesheet that imports another", "style.css", lambda t: '@import "more.css";\n' + t, "refers outside"),
                ("a script that does not parse", "app.js", lambda t: t + "const = 1;\n",
                 r"esbuild refused app\.js, line \d+"),
                ("a page over its ceiling", "page.html", lambda t: t.replace("</main>", oversize), "ceiling")]:
            with self.subTest(name):
                sources = self.sources()
                (sources / source).write_text(change((sources / source).read_text(encoding="utf-8")), encoding="utf-8")
                with self.assertRaisesRegex(SystemExit, refusal):
                    make.page_text(sources)


if __name__ == "__main__":
    unittest.main(verbosity=2)
