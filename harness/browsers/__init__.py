"""The offline history page in headless browsers, for its tests and its bench:
Chromium through Selenium (browser.py), Firefox over WebDriver BiDi
(firefox.py), and logs to give them, with a reading of them made here on the
page's rules (logs.py)."""
