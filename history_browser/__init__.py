"""The offline history page in headless Chromium, for its tests and its bench:
the browser (browser.py) and logs to give it, with a reading of them made
here on the page's rules (logs.py)."""
