#!/usr/bin/env python3
"""Makes a program's manual page and bash completion from its own --help text.

The help text is the one source: the manual page's synopsis, commands and options are the help
text's lines, so the page cannot say something the program's --help does not.

  help-pages.py man PAGE_SOURCE OUT.1[.gz] --version V -- PROGRAM [ARGS...]
  help-pages.py bash-completion OUT -- PROGRAM [ARGS...]

PAGE_SOURCE holds the manual page's own prose in roff, with the line "@HELP@" where the
entries of the help text go. Help texts are read from "PROGRAM --help" and, for each command
whose description says "(COMMAND --help)", from "PROGRAM COMMAND --help" too.

The help text's shape: a "usage: ..." line, section lines ending in ":" ("commands:"), and
entries: two spaces, the synopsis, and the description after a run of spaces or on lines
indented further below it.
"""
import gzip
import os
import re
import subprocess
import sys


def run_help(program, *words):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", KX480_ONLINE="0")
    done = subprocess.run([*program, *words, "--help"], capture_output=True, text=True, env=env, check=False)
    if done.returncode != 0 or not done.stdout.strip():
        sys.exit(f"help-pages: {' '.join(program + list(words))} --help failed: {done.stderr.strip()}")
    return done.stdout


class HelpText:
    def __init__(self, text):
        self.usage = []      # the usage lines, without "usage: "
        self.sections = []   # (title, [(synopsis, description)])
        self.notes = []      # other lines
        entries = None
        for line in text.splitlines():
            if line.startswith("usage: "):
                self.usage.append(line[len("usage: "):].strip())
            elif line and not line.startswith(" ") and line.endswith(":"):
                entries = []
                self.sections.append((line[:-1], entries))
            elif entries is None and line.startswith(" ") and self.usage and not self.notes:
                self.usage[-1] += " " + line.strip()
            elif entries is not None and re.match(r"^  \S", line):
                entries.append(list(_split(line)))
            elif entries is not None and line.startswith("     ") and entries:
                entries[-1][1] = (entries[-1][1] + " " + line.strip()).strip()
            elif line.strip():
                self.notes.append(line.strip())

    def entries(self):
        for _, entries in self.sections:
            yield from entries


def _split(line):
    parts = re.split(r"\s{2,}", line.strip(), maxsplit=1)
    return parts[0], parts[1] if len(parts) > 1 else ""


def roff_text(text):
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return ("\\&" + text) if text[:1] in (".", "'") else text


def roff_synopsis(synopsis):
    # The command words in bold, the rest (placeholders, options) as written.
    words = synopsis.split(" ")
    bold = []
    while words and re.fullmatch(r"(--?)?[a-z][a-z-]*,?", words[0]):
        bold.append(words.pop(0))
    head = "\\fB" + roff_text(" ".join(bold)) + "\\fR" if bold else ""
    rest = roff_text(" ".join(words))
    return (head + (" " if head and rest else "") + rest).strip()


def man_entries(help_text, sub_helps):
    out = []
    for title, entries in help_text.sections:
        out.append(f'.SH "{title.upper()}"')
        for synopsis, description in entries:
            out.append(".TP")
            out.append(roff_synopsis(synopsis))
            out.append(roff_text(description))
    for command, sub in sub_helps.items():
        out.append(f'.SH "OPTIONS OF {command.upper()}"')
        out.append(".nf")
        out.extend(roff_text(line) for line in ["usage: " + u for u in sub.usage])
        out.append(".fi")
        for note in sub.notes:
            out.append(".PP")
            out.append(roff_text(note))
    return out


def sub_commands(help_text):
    return [s.split(" ")[0] for s, d in help_text.entries() if "(" + s.split(" ")[0] + " --help)" in d]


def make_man(page_source, out, version, program):
    main = HelpText(run_help(program))
    subs = {c: HelpText(run_help(program, c)) for c in sub_commands(main)}
    page = []
    with open(page_source, encoding="utf-8") as source:
        for line in source.read().splitlines():
            line = line.replace("@VERSION@", version)
            if line == "@SYNOPSIS@":
                page.append(".SH SYNOPSIS")
                for usage in main.usage:
                    page.append(".B " + roff_text(usage.split(" ")[0]))
                    page.append(roff_text(" ".join(usage.split(" ")[1:])))
                    page.append(".br")
            elif line == "@HELP@":
                page.extend(man_entries(main, subs))
            else:
                page.append(line)
    text = ("\n".join(page) + "\n").encode("utf-8")
    if out.endswith(".gz"):
        # As Debian installs manual pages: best compression, no name or time stamp inside.
        with open(out, "wb") as raw, gzip.GzipFile(filename="", mode="wb", fileobj=raw, compresslevel=9, mtime=0) as f:
            f.write(text)
    else:
        with open(out, "wb") as f:
            f.write(text)


def option_words(text):
    return sorted(set(re.findall(r"(?<![\w-])--[a-z][a-z-]*", text)))


def choices(text):
    # "--format csv|gpx|json", "--channel 0|1": the values an option takes.
    return {m.group(1): m.group(2).split("|")
            for m in re.finditer(r"(--[a-z][a-z-]*) ([A-Za-z0-9]+(?:\|[A-Za-z0-9]+)+)\b", text)}


def make_completion(out, program):
    main = HelpText(run_help(program))
    tool = os.path.basename(program[0])
    function = "_" + re.sub(r"\W", "_", tool)
    commands, words_after, options, values = {}, {}, {}, {}
    subs = set(sub_commands(main))
    for synopsis, description in main.entries():
        words = synopsis.split(" ")
        command = words[0].rstrip(",")
        commands.setdefault(command, True)
        text = synopsis + " " + description
        if command in subs:
            text += " " + "\n".join(HelpText(run_help(program, command)).usage) + " --help"
        if len(words) > 1 and re.fullmatch(r"[a-z][a-z-]*", words[1]):
            words_after.setdefault(command, []).append(words[1])
        options.setdefault(command, set()).update(option_words(text))
        for option, vals in choices(text).items():
            values[(command, option)] = vals
    lines = [
        f"# bash completion for {tool}, made from its --help text when the program was built",
        f"{function}() {{",
        "    local cur prev words cword",
        "    _init_completion || return",
        "    if ((cword == 1)); then",
        f"        COMPREPLY=($(compgen -W \"{' '.join(commands)} --help\" -- \"$cur\"))",
        "        return",
        "    fi",
        "    local command=${words[1]}",
        "    case \"$command $prev\" in",
    ]
    for (command, option), vals in sorted(values.items()):
        lines.append(f"        \"{command} {option}\") COMPREPLY=($(compgen -W \"{' '.join(vals)}\" -- \"$cur\")); return ;;")
    lines += ["    esac", "    if ((cword == 2)); then", "        case $command in"]
    for command, after in sorted(words_after.items()):
        lines.append(f"            {command}) COMPREPLY=($(compgen -W \"{' '.join(dict.fromkeys(after))}\" -- \"$cur\")); return ;;")
    lines += ["        esac", "    fi", "    if [[ $cur == -* ]]; then", "        case $command in"]
    for command, opts in sorted(options.items()):
        if opts:
            lines.append(f"            {command}) COMPREPLY=($(compgen -W \"{' '.join(sorted(opts))}\" -- \"$cur\")) ;;")
    lines += ["        esac", "        return", "    fi", "    _filedir", "}", f"complete -F {function} {tool}", ""]
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


def main(argv):
    if "--" not in argv:
        sys.exit(__doc__)
    cut = argv.index("--")
    args, program = argv[1:cut], argv[cut + 1:]
    if args[:1] == ["man"] and len(args) == 5 and args[3] == "--version":
        make_man(args[1], args[2], args[4], program)
    elif args[:1] == ["bash-completion"] and len(args) == 2:
        make_completion(args[1], program)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
