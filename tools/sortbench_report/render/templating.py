"""The Jinja2 environment of the HTML pages, reading the templates beside this module."""

import os

import jinja2


def environment():
    return jinja2.Environment(
        loader=jinja2.FileSystemLoader(os.path.join(os.path.dirname(__file__), "templates")),
        autoescape=True, trim_blocks=True, lstrip_blocks=True,
        undefined=jinja2.StrictUndefined)
