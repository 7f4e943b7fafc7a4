#!/usr/bin/perl
# Reads a table and its memo file with Perl's XBase module, a second independent reader:
#   dbf_dump.pl FILE FIELD...     one line a record: "*" or " " (deletion mark), then TAB and the hex of
#                                 each named field's bytes as the module gives them (GBK; no NULLs: blanks)
use strict;
use warnings;
use XBase;

my ($file, @fields) = @ARGV;
binmode STDOUT;
my $table = XBase->new($file) or die XBase->errstr;
for my $n (0 .. $table->last_record) {
    my ($deleted, @values) = $table->get_record($n, @fields);
    print $deleted ? '*' : ' ';
    print "\t", unpack('H*', defined $_ ? $_ : '') for @values;
    print "\n";
}
