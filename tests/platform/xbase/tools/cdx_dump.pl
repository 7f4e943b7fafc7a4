#!/usr/bin/perl
# Reads an index file with Perl's XBase module, an independent reader, for the index tests.
#   cdx_dump.pl FILE [TAG=TYPE ...]           every tag, one "TAG<TAB>key<TAB>record" line per entry
#   cdx_dump.pl FILE -seek TAG PREFIX         the records from the module's seek while keys start with PREFIX
# TYPE is C (character, the default) or N (number; dates are read as numbers of Julian days).
use strict;
use warnings;
use XBase::Index;

my $file = shift @ARGV or die "usage\n";
binmode STDOUT;
if (@ARGV && $ARGV[0] eq '-seek') {
    my (undef, $tag, $prefix) = @ARGV;
    my $idx = XBase::Index->new($file, tag => $tag, type => 'C') or die XBase::Index->errstr;
    $idx->prepare_select_eq($prefix);
    while (my ($key, $recno) = $idx->fetch) {
        last if substr($key, 0, length $prefix) ne $prefix;
        print "$recno\n";
    }
    exit 0;
}
my %types = map { split /=/, $_, 2 } @ARGV;
my $top = XBase::Index->new($file, type => 'C') or die XBase::Index->errstr;
for my $tag ($top->tags) {
    my $idx = XBase::Index->new($file, tag => $tag, type => ($types{$tag} // 'C')) or die XBase::Index->errstr;
    $idx->prepare_select;
    while (my ($key, $recno) = $idx->fetch) {
        print "$tag\t$key\t$recno\n";
    }
}
