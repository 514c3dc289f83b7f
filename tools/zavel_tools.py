"""What the game maker's tools in this folder share: the refusal a tool ends
on, whole numbers from the command line, and the command line and run of a
tool that makes one file from one input or, with --show, prints what such a
file holds.

Each tool imports it from beside itself (a script's own folder comes first
on Python's path), so every tool still runs as `python3 tools/NAME.py` from
any folder.
"""

import argparse
import sys


class Refused(Exception):
    """Input a tool will not read or make a file of; the message says why and where."""


def whole_numbers(text):
    """The comma-separated whole numbers of text, as a tuple; () when any of them is not one."""
    try:
        return tuple(int(v) for v in text.split(","))
    except ValueError:
        return ()


def run(tool, command):
    """Runs command(). A refused input, or a file that cannot be read or
    written, ends the program with status 1 and the reason on standard error
    after the tool's name."""
    try:
        command()
    except (Refused, OSError) as e:
        print("%s: %s" % (tool, e), file=sys.stderr)
        sys.exit(1)


def file_tool_parser(doc, input_help, output_help, show_help):
    """The command line of a tool that makes one file: the input, -o and --show."""
    parser = argparse.ArgumentParser(description=doc, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("input", help=input_help)
    parser.add_argument("-o", "--output", help=output_help)
    parser.add_argument("--show", action="store_true", help=show_help)
    return parser


def run_file_tool(parser, tool, what, show, make):
    """Reads the command line of parser. With --show, show(input) prints the
    file; otherwise make(args) gives the bytes of `what` and a summary, the
    bytes are written to -o and "wrote OUTPUT: SUMMARY" is printed."""
    args = parser.parse_args()

    def command():
        if args.show:
            show(args.input)
            return
        if not args.output:
            parser.error("give the %s to write with -o" % what)
        data, summary = make(args)
        with open(args.output, "wb") as f:
            f.write(data)
        print("wrote %s: %s" % (args.output, summary))

    run(tool, command)
