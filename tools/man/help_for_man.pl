#!/usr/bin/perl
# Reshapes the executable's --help text into the layout help2man reads, so
# that the manual page is made from the same text: every form of the command
# line (the launcher's and the commands') goes to the synopsis as "or:" lines,
# a heading opens a section, the keys and each exit status get a paragraph of
# their own, and an option whose text runs close to it is set apart.
# Usage: help_for_man.pl NAME < help-text
use strict;
use warnings;

my $name = shift @ARGV or die "usage: help_for_man.pl NAME < help-text\n";
my @lines = map { s/\s+$//r } <STDIN>;

my (@usage, @body);
my $i = 0;
# The synopsis: "Usage: NAME ..." and the lines under it up to a blank line;
# a line that does not begin with NAME continues the one before.
die "help_for_man.pl: the help text does not begin with \"Usage: $name\"\n"
  unless @lines && $lines[0] =~ /^Usage: \Q$name\E\b/;
for (; $i < @lines && $lines[$i] ne ''; ++$i) {
  my $line = $lines[$i];
  if ($i == 0) { push @usage, $line =~ s/^Usage:\s+//r; next; }
  if ($line =~ /^\s+\Q$name\E\b/) { push @usage, $line =~ s/^\s+//r; next; }
  $usage[-1] .= ' ' . ($line =~ s/^\s+//r);
}

for (; $i < @lines; ++$i) {
  my $line = $lines[$i];
  # A command's synopsis, indented under a heading, with its continuation.
  if ($line =~ /^\s+\Q$name\E\s/) {
    my $form = $line =~ s/^\s+//r;
    while ($i + 1 < @lines && $lines[$i + 1] =~ /^\s+\[/) { $form .= ' ' . ($lines[++$i] =~ s/^\s+//r); }
    push @usage, $form =~ s/\s{2,}/ /gr;
    next;
  }
  # A heading alone on its line opens a section of the page.
  $line = "*$1*" if $line =~ /^([A-Z][a-z]+):$/;
  # help2man splits an option from its text at two blanks.
  $line =~ s/^(\s+-[-\w]+(?:[ =][A-Z][-A-Z.]*)?) (?=[a-z])/$1  /;
  # A paragraph of its own for the keys and for each exit status line.
  if ($line =~ /^(Keys [^:]*|Exit status):\s/ && @body && $body[-1] ne '') { push @body, ''; }
  push @body, $line;
}

print "Usage: $usage[0]\n";
print "  or:  $_\n" for @usage[1 .. $#usage];
print join("\n", @body), "\n";
