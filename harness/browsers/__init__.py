"""The offline history page in headless browsers, for its tests and its bench:
Chromium through Selenium (browser.py), Firefox over WebDriver BiDi
(firefox.py), logs made to give them (sample_logs.py, and a fleet's in
fleet.py), and the tests' own reader of those logs on the page's rules
(log_reader.py)."""
