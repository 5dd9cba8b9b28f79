# quarvel-cli --help as help2man reads it best: the positional argument among
# the options, and two blanks between an option and its text where CLI11
# leaves one (an option one short of the text's column). A line followed by a
# continued text keeps its one blank: its option may be a longer one, whose
# text starts on the next line.
function spaced(line, next_line) {
    if (line ~ /^  [^ ]/ && substr(line, 29, 1) != " " && substr(line, 30, 1) == " " &&
        substr(line, 31, 1) ~ /[^ ]/ && next_line !~ /^                              /)
        return substr(line, 1, 30) " " substr(line, 31)
    return line
}
{ Line[NR] = $0 }
END {
    for (i = 1; i <= NR; i++) Line[i] = spaced(Line[i], Line[i + 1])
    for (i = 1; i <= NR; i++) {
        if (Line[i] == "Positionals:") {
            for (i++; i <= NR && Line[i] != ""; i++) Positionals = Positionals Line[i] "\n"
            continue
        }
        print Line[i]
        if (Line[i] == "Options:") printf "%s", Positionals
    }
}
