# fish completion for sarvik-cli: its commands, each command's options and their values, project files
# (*.sarvik), the output files of csv, xlsx, pdf and resave, and import's rows (*.csv) and output.

# The words after the program that are operands, the command first: options and their values left out.
function __sarvik_cli_operands
    set -l words (commandline -opc)
    set -e words[1]
    set -l operands
    set -l ended 0
    set -l skip 0
    for w in $words
        if test $skip = 1
            set skip 0
        else if test $ended = 0; and test "$w" = --
            set ended 1
        else if test $ended = 0; and string match -qr -- '^-.' $w
            if contains -- $w --pressure --unit --sheet --format --wastage
                set skip 1
            end
        else
            set -a operands $w
        end
    end
    if set -q operands[1]
        printf '%s\n' $operands
    end
end

# True when the command is one of argv[2..] and argv[1] of its operands are typed.
function __sarvik_cli_at
    set -l operands (__sarvik_cli_operands)
    test (count $operands) -eq (math $argv[1] + 1); and contains -- $operands[1] $argv[2..-1]
end

# The folders and the files ending in .argv[1], in any letter case, that begin with the word typed.
function __sarvik_cli_files
    set -l word (commandline -ct)
    for f in $word*
        if test -d $f
            echo $f/
        else if string match -qi -- "*.$argv[1]" $f
            echo $f
        end
    end
end

function __sarvik_cli_command_is
    set -l operands (__sarvik_cli_operands)
    test (count $operands) -ge 1; and contains -- $operands[1] $argv
end

complete -c sarvik-cli -f
complete -c sarvik-cli -s h -l help -d 'Print the usage'
complete -c sarvik-cli -s V -l version -d 'Print the version'

set -l __sarvik_cli_none 'test (count (__sarvik_cli_operands)) -eq 0'
complete -c sarvik-cli -n $__sarvik_cli_none -a table -d 'Write the table as CSV to standard output'
complete -c sarvik-cli -n $__sarvik_cli_none -a csv -d 'Write the CSV export of the table'
complete -c sarvik-cli -n $__sarvik_cli_none -a xlsx -d 'Write the table as an .xlsx workbook'
complete -c sarvik-cli -n $__sarvik_cli_none -a pdf -d 'Write the PDF report'
complete -c sarvik-cli -n $__sarvik_cli_none -a import -d 'Add the rows of a CSV file to the project'
complete -c sarvik-cli -n $__sarvik_cli_none -a totals -d 'Print the total area, net and gross weight'
complete -c sarvik-cli -n $__sarvik_cli_none -a check -d 'Load the project and print ok or its error'
complete -c sarvik-cli -n $__sarvik_cli_none -a resave -d 'Write the project again as Save Project would'
complete -c sarvik-cli -n $__sarvik_cli_none -a explain -d 'Print the calculation behind rows'
complete -c sarvik-cli -n $__sarvik_cli_none -a materials -d 'Write the material list per gauge as CSV'
complete -c sarvik-cli -n $__sarvik_cli_none -a compare -d 'Print the totals in every pressure class'
complete -c sarvik-cli -n $__sarvik_cli_none -a bid -d 'Print the bid of the project or a rates file'
complete -c sarvik-cli -n $__sarvik_cli_none -a help -d 'Print the usage of a command'
complete -c sarvik-cli -n '__sarvik_cli_at 0 help' -a 'table csv xlsx pdf import totals check resave explain materials compare bid'

complete -c sarvik-cli -n '__sarvik_cli_command_is table csv xlsx pdf totals explain materials bid' -l pressure -x \
    -a "'Low Pressure' 'Medium Pressure' 'High Pressure'" -d 'Price in this pressure class'
complete -c sarvik-cli -n '__sarvik_cli_command_is table csv xlsx pdf totals' -l unit -x -a 'mm Inch' \
    -d 'Show lengths in this unit'
complete -c sarvik-cli -n '__sarvik_cli_command_is table csv xlsx pdf totals explain materials compare bid' -l wastage -x \
    -d 'The Factor %, a plain decimal number'
complete -c sarvik-cli -n '__sarvik_cli_command_is materials' -l sheet -x -a '1220x2440 1250x2500' \
    -d 'The flat sheet in mm'
complete -c sarvik-cli -n '__sarvik_cli_command_is totals explain materials compare' -l format -x -a 'text json' \
    -d 'Text as shown, or JSON for scripts'
complete -c sarvik-cli -n '__sarvik_cli_command_is bid' -l format -x -a 'text csv json' \
    -d 'Text as shown, CSV, or JSON for scripts'
complete -c sarvik-cli -n '__sarvik_cli_command_is bid' -l rates -r -a '(__sarvik_cli_files sarvik-rates)' \
    -d 'The rates of a rates file'

complete -c sarvik-cli -n '__sarvik_cli_at 0 table csv xlsx pdf import totals check resave explain materials compare bid' \
    -a '(__sarvik_cli_files sarvik)'
complete -c sarvik-cli -n '__sarvik_cli_at 1 csv' -a '(__sarvik_cli_files csv)'
complete -c sarvik-cli -n '__sarvik_cli_at 1 xlsx' -a '(__sarvik_cli_files xlsx)'
complete -c sarvik-cli -n '__sarvik_cli_at 1 pdf' -a '(__sarvik_cli_files pdf)'
complete -c sarvik-cli -n '__sarvik_cli_at 1 import' -a '(__sarvik_cli_files csv)'
complete -c sarvik-cli -n '__sarvik_cli_at 2 import' -a '(__sarvik_cli_files sarvik)'
complete -c sarvik-cli -n '__sarvik_cli_at 1 resave' -a '(__sarvik_cli_files sarvik)'
