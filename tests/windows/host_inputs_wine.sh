# Sourced by run-wine-tests.sh: the Windows host with what users hand it (RF64 and other
# containers, WAV data cut inside a pair or of unknown size, a file, a pipe, a FIFO or a
# terminal as the input, outputs and logs that exist), against the native host with the same
# bytes. host_inputs BITS runs every case below, all at once, with quillfen-capture.exe of BITS
# (QUILLFEN.ax beside it) and with the native host, each host in a folder of its own holding
# the same inputs and given relative names, so that both say the same words. Each case must
# end as its expectation says under Wine, and as the native host's run of it: the same exit
# status, the same standard output and standard error (as shown_text reads them); and then
# the two folders must hold the same files, byte for byte.
#
# Uses from run-wine-tests.sh: captures, host_native, build_of, wine_limited. Needs python3,
# ffmpeg and script (util-linux).

# A case is NAME|FEED|ARGUMENTS|STATUS|SAYS|OUTPUT:
#   FEED       how the input comes: "" (standard input the null device), pipe:FILE
#              (cat FILE | host), file:FILE (host < FILE), fifo:FILE (FILE written into the
#              FIFO that FIFO names: natively a FIFO, on Windows a named pipe), terminal
#              (standard input a terminal)
#   ARGUMENTS  the host's, split at spaces; NULDEV stands for the system's null device, FIFO
#              for the case's FIFO
#   STATUS     the exit status
#   SAYS       a part of what it says ("" for nothing at all on standard error)
#   OUTPUT     what must be left: same:FILE (the bytes of plain.wav's capture as a file),
#              pairs:FILE:N (a WAV of plain.wav's first N pairs; 0: the 20 s programme),
#              kept:FILE (as it was before the run), none:FILE (nothing of that name)
# plain.wav is half a second (24000 pairs) of two tones; the others are made from it.
host_input_cases=(
  "plain||-q --mode wav48 -o plain-file.wav plain.wav|0||same:plain-file.wav"
  "plain-redirected|file:plain.wav|-q --mode wav48 -o plain-redirected.wav -|0||same:plain-redirected.wav"
  # An RF64 file, and the form ffmpeg streams (its sizes unknown), read as WAV either way.
  "rf64-file||-q --mode wav48 -o rf64-file.wav rf64.wav|0||same:rf64-file.wav"
  "rf64-pipe|pipe:rf64.wav|-q --mode wav48 -o rf64-pipe.wav -|0||same:rf64-pipe.wav"
  "rf64-streamed-file||-q --mode wav48 -o rf64-streamed-file.wav rf64-streamed.wav|0||same:rf64-streamed-file.wav"
  "rf64-streamed-pipe|pipe:rf64-streamed.wav|-q --mode wav48 -o rf64-streamed-pipe.wav -|0||same:rf64-streamed-pipe.wav"
  # Other containers, refused by name, never captured as raw PCM.
  "flac-file||-q -o flac-file.mp2 in.flac|1|in.flac: the input is a FLAC stream|none:flac-file.mpa"
  "flac-pipe|pipe:in.flac|-q -o flac-pipe.mp2 -|1|standard input: the input is a FLAC stream|none:flac-pipe.mpa"
  "ogg-file||-q -o ogg-file.mp2 in.ogg|1|in.ogg: the input is an Ogg stream|none:ogg-file.mpa"
  "ogg-pipe|pipe:in.ogg|-q -o ogg-pipe.mp2 -|1|standard input: the input is an Ogg stream|none:ogg-pipe.mpa"
  "aiff-file||-q -o aiff-file.mp2 in.aiff|1|in.aiff: the input is an AIFF file|none:aiff-file.mpa"
  "aiff-pipe|pipe:in.aiff|-q -o aiff-pipe.mp2 -|1|standard input: the input is an AIFF file|none:aiff-pipe.mpa"
  "mp3-file||-q -o mp3-file.mp2 in.mp3|1|in.mp3: the input is an MP3 file|none:mp3-file.mpa"
  "mp3-pipe|pipe:in.mp3|-q -o mp3-pipe.mp2 -|1|standard input: the input is an MP3 file|none:mp3-pipe.mpa"
  # Data cut three bytes into a pair: one answer as a file, a redirected file and a pipe.
  "cut-file||-q --mode wav48 -o cut-file.wav cut.wav|1|cut.wav: the data ends before the size its header gives (96000 bytes declared, 80003 present)|pairs:cut-file.wav:20000"
  "cut-redirected|file:cut.wav|-q --mode wav48 -o cut-redirected.wav -|1|standard input: the input ends in an incomplete pair (3 bytes), which was dropped|pairs:cut-redirected.wav:20000"
  "cut-pipe|pipe:cut.wav|-q --mode wav48 -o cut-pipe.wav -|1|standard input: the data ends before the size its header gives (96000 bytes declared, 80003 present)|pairs:cut-pipe.wav:20000"
  # A data size of 0 or 0xFFFFFFFF (what a WAV written to a pipe carries): to the end.
  "size0-file||-q --mode wav48 -o size0-file.wav size0.wav|0||same:size0-file.wav"
  "size0-pipe|pipe:size0.wav|-q --mode wav48 -o size0-pipe.wav -|0||same:size0-pipe.wav"
  "sizeff-file||-q --mode wav48 -o sizeff-file.wav sizeff.wav|0||same:sizeff-file.wav"
  "sizeff-pipe|pipe:sizeff.wav|-q --mode wav48 -o sizeff-pipe.wav -|0||same:sizeff-pipe.wav"
  # An output or a log that exists: left alone with -n, overwritten without.
  "no-clobber-output||-q -n -o old-n.mp2 plain.wav|1|the output 'old-n.mpa' exists; it is left as it is (-n)|kept:old-n.mpa"
  "no-clobber-log||-q --no-clobber -o new-n.mp2 --log old-n.log plain.wav|1|the log 'old-n.log' exists; it is left as it is (-n)|kept:old-n.log"
  "no-clobber-null||-q -n -o NULDEV plain.wav|0||none:plain.mpa"
  "overwrite||-q --mode wav48 -o old-over.wav plain.wav|0||same:old-over.wav"
  # A pipe on standard input and no INPUT: the programme, with a warning that says so. A
  # terminal on standard input is never captured.
  "unread-pipe|pipe:plain.wav|-q --mode wav48 -o unread-pipe.wav|0|warning: standard input is a pipe, but no INPUT was given: the built-in test programme is captured|pairs:unread-pipe.wav:0"
  "terminal|terminal|-q --mode wav48 -o terminal.wav -|1|standard input is a terminal: pipe the audio in|none:terminal.wav"
  # A FIFO (on Windows a named pipe) as INPUT: read as standard input is.
  "fifo-plain|fifo:plain.wav|-q --mode wav48 -o fifo-plain.wav FIFO|0||same:fifo-plain.wav"
  "fifo-sizeff|fifo:sizeff.wav|-q --mode wav48 -o fifo-sizeff.wav FIFO|0||same:fifo-sizeff.wav"
  "fifo-cut|fifo:cut.wav|-q --mode wav48 -o fifo-cut.wav FIFO|1|fifo-cut.fifo: the data ends before the size its header gives (96000 bytes declared, 80003 present)|pairs:fifo-cut.wav:20000"
  "fifo-flac|fifo:in.flac|-q -o fifo-flac.mp2 FIFO|1|fifo-flac.fifo: the input is a FLAC stream|none:fifo-flac.mpa"
)

# The inputs, in $1: plain.wav, its RF64 forms, the same audio in other containers, and the
# headers and cuts of the WAV cases; the files the -n cases find there.
make_host_inputs() {
  local dir=$1
  mkdir -p "$dir"
  python3 - "$dir" <<'EOF' || return 1
import math, struct, sys
pairs = 24000
pcm = bytearray()
for n in range(pairs):
    left = int(9000 * math.sin(2 * math.pi * 440 * n / 48000))
    right = int(7000 * math.sin(2 * math.pi * 1250 * n / 48000))
    pcm += struct.pack('<hh', left, right)
def wav(size):
    return (b'RIFF' + struct.pack('<I', 36 + len(pcm)) + b'WAVEfmt ' +
            struct.pack('<IHHIIHH', 16, 1, 2, 48000, 192000, 4, 16) +
            b'data' + struct.pack('<I', size) + bytes(pcm))
d = sys.argv[1]
open(d + '/plain.wav', 'wb').write(wav(len(pcm)))
open(d + '/cut.wav', 'wb').write(wav(len(pcm))[:44 + 4 * 20000 + 3])
open(d + '/size0.wav', 'wb').write(wav(0))
open(d + '/sizeff.wav', 'wb').write(wav(0xFFFFFFFF))
EOF
  local ff=(ffmpeg -nostdin -v error -y -i "$dir/plain.wav")
  "${ff[@]}" -rf64 always "$dir/rf64.wav" &&
    "${ff[@]}" -rf64 always -f wav - >"$dir/rf64-streamed.wav" &&
    "${ff[@]}" "$dir/in.flac" && "${ff[@]}" "$dir/in.ogg" && "${ff[@]}" "$dir/in.aiff" &&
    "${ff[@]}" "$dir/in.mp3" || return 1
  [ "$(head -c 4 "$dir/rf64.wav")" = RF64 ] && [ "$(head -c 4 "$dir/rf64-streamed.wav")" = RF64 ] ||
    { echo "ffmpeg wrote no RF64"; return 1; }
  local old
  for old in old-n.mpa old-n.log old-over.wav; do printf 'an earlier take' >"$dir/$old"; done
}

# The name a case's FIFO has on each side: a FIFO in the case's folder natively, a named pipe
# (Windows has no FIFO in its file system) under Wine.
fifo_of() {
  local side=$1 name=$2
  if [ "$side" = native ]; then
    printf '%s.fifo' "$name"
  else
    printf '\\\\.\\pipe\\quillfen-%s-%s' "$side" "$name"
  fi
}

# run_host_input_cases WHERE SIDE: every case at once in the folder WHERE (a copy of the
# inputs), with the native host (SIDE native) or the Windows host of SIDE bits under Wine; each
# case's standard output, standard error and exit status go to WHERE/.runs/NAME.{out,err,rc}.
run_host_input_cases() {
  local where=$1 side=$2 host=("$host_native") nul=/dev/null
  # script's shell runs the terminal's command, without this script's functions.
  local terminal_host=("$host_native")
  if [ "$side" != native ]; then
    host=(wine_limited "${build_of[$side]}/bin/quillfen-capture.exe")
    terminal_host=(timeout --kill-after=10 "${QUILLFEN_WINE_TIMEOUT:-600}" wine "${host[1]}")
    nul=NUL
  fi
  mkdir -p "$where/.runs"
  local entry name feed args status says output fifo pids=()
  for entry in "${host_input_cases[@]}"; do
    IFS='|' read -r name feed args status says output <<<"$entry"
    args=${args//NULDEV/$nul}
    fifo=$(fifo_of "$side" "$name")
    args=${args//FIFO/"$fifo"}
    (
      cd "$where"
      rc=0
      case $feed in
        # A host that refuses, or never reads, ends the pipe before cat is done.
        pipe:*) { cat "${feed#pipe:}" 2>/dev/null || true; } | "${host[@]}" $args || rc=$? ;;
        file:*) "${host[@]}" $args <"${feed#file:}" || rc=$? ;;
        fifo:*)
          feed_fifo "$side" "$name" "${feed#fifo:}" || { echo "no FIFO to read" >&2; exit 1; }
          "${host[@]}" $args </dev/null || rc=$?
          # A host that never opened it leaves the writer waiting.
          kill "$feeder" 2>/dev/null || true
          wait "$feeder" 2>/dev/null || true ;;
        # A pseudo-terminal of script's (Wine makes a console of it).
        terminal)
          script -qec "$(printf '%q ' "${terminal_host[@]}" $args)" /dev/null </dev/null ||
            rc=$? ;;
        *) "${host[@]}" $args </dev/null || rc=$? ;;
      esac
      echo "$rc" >".runs/$name.rc"
    ) >"$where/.runs/$name.out" 2>"$where/.runs/$name.err" &
    pids+=($!)
  done
  local pid
  for pid in "${pids[@]}"; do wait "$pid" || true; done
}

# feed_fifo SIDE NAME FILE: starts the writer of the case's FIFO (its pid in $feeder), which
# gives it FILE's bytes once the host opens it; returns when the FIFO is there.
feed_fifo() {
  local side=$1 name=$2 file=$3
  if [ "$side" = native ]; then
    mkfifo "$name.fifo" || return 1
    cat "$file" >"$name.fifo" &
    feeder=$!
    return 0
  fi
  local ready=.runs/$name.ready
  wine_limited "${build_of[$side]}/bin/quillfen-pipe-feeder.exe" "quillfen-$side-$name" "$file" \
    "$ready" &
  feeder=$!
  local _
  for _ in $(seq 100); do
    [ ! -e "$ready" ] || return 0
    sleep 0.1
  done
  return 1
}

# check_host_input_output WHERE OUTPUT: the case's OUTPUT expectation in WHERE.
check_host_input_output() {
  local where=$1 expected=$2
  local kind=${expected%%:*} rest=${expected#*:}
  local file=${rest%%:*}
  case $kind in
    same) check_host_input_output "$where" "pairs:$file:24000" &&
            cmp -s "$where/plain-file.wav" "$where/$file" ||
            { echo "$file is not the plain WAV's capture"; return 1; } ;;
    pairs)
      local pairs=${rest#*:} size
      [ -f "$where/$file" ] || { echo "no $file"; return 1; }
      size=$(stat -c %s "$where/$file")
      if [ "$pairs" -eq 0 ]; then
        [ "$size" -eq $((44 + 20 * 192000)) ] ||
          { echo "$file: $size bytes, not the programme's"; return 1; }
      else
        [ "$size" -eq $((44 + 4 * pairs)) ] &&
          cmp -s <(tail -c +45 "$where/$file") \
            <(tail -c +45 "$where/plain.wav" | head -c $((4 * pairs))) ||
          { echo "$file: $size bytes, not the first $pairs pairs of plain.wav"; return 1; }
      fi ;;
    kept) [ "$(cat "$where/$file" 2>/dev/null)" = 'an earlier take' ] ||
            { echo "$file was changed"; return 1; } ;;
    none) [ ! -e "$where/$file" ] || { echo "$file was made"; return 1; } ;;
    *) echo "unknown expectation $expected"; return 1 ;;
  esac
}

# shown_text SIDE WHERE NAME FEED STREAM: what a case's run said on STREAM (out or err), as the
# native host would say it: Wine's own messages left out, the Windows text without its carriage
# returns, the hint's double quotes as single ones, NUL as /dev/null, the named pipe as the
# FIFO. On a terminal everything goes to its output, and Wine's console adds its control
# sequences and breaks the lines at its width: those are taken out and the lines joined.
shown_text() {
  local side=$1 where=$2 name=$3 feed=$4 stream=$5 text
  text=$(sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$where/.runs/$name.$stream" | tr -d '\r' |
    grep -v '^[0-9a-f]*:err:' || true)
  if [ "$side" != native ]; then
    text=$(tr '"' "'" <<<"$text" | sed 's|^NUL$|/dev/null|')
    text=${text//"$(fifo_of "$side" "$name")"/"$(fifo_of native "$name")"}
  fi
  [ "$feed" != terminal ] || text=$(tr -d '\n' <<<"$text")
  printf '%s' "$text"
}

host_inputs() {
  local bits=$1
  local base=$captures/host-inputs
  if [ ! -f "$base/made" ]; then
    make_host_inputs "$base/in" || { echo "the inputs could not be made"; return 1; }
    touch "$base/made"
  fi
  local native=$base/native-$bits wine=$base/wine-$bits
  rm -rf "$native" "$wine"
  cp -r "$base/in" "$native"
  cp -r "$base/in" "$wine"
  local started=$SECONDS
  run_host_input_cases "$native" native &
  local native_pid=$!
  run_host_input_cases "$wine" "$bits"
  wait "$native_pid"
  echo "the cases took $((SECONDS - started)) s"
  ls -l "$wine"

  local entry name feed args expected says output ok failed=()
  local rc_w rc_n err_w err_n out_w out_n
  for entry in "${host_input_cases[@]}"; do
    IFS='|' read -r name feed args expected says output <<<"$entry"
    rc_w=$(cat "$wine/.runs/$name.rc" 2>/dev/null || echo none)
    rc_n=$(cat "$native/.runs/$name.rc" 2>/dev/null || echo none)
    out_w=$(shown_text "$bits" "$wine" "$name" "$feed" out)
    err_w=$(shown_text "$bits" "$wine" "$name" "$feed" err)
    out_n=$(shown_text native "$native" "$name" "$feed" out)
    err_n=$(shown_text native "$native" "$name" "$feed" err)
    ok=yes
    [ "$rc_w" = "$expected" ] || { echo "$name: exit $rc_w under Wine, not $expected"; ok=no; }
    if [ -z "$says" ]; then
      [ -z "$err_w" ] || { echo "$name: something on standard error under Wine"; ok=no; }
    else
      grep -qF -- "$says" <<<"$err_w$out_w" ||
        { echo "$name: Wine's run does not say: $says"; ok=no; }
    fi
    check_host_input_output "$wine" "$output" || { echo "$name: under Wine"; ok=no; }
    [ "$rc_n" = "$rc_w" ] || { echo "$name: exit $rc_n natively, $rc_w under Wine"; ok=no; }
    [ "$out_n" = "$out_w" ] || { echo "$name: standard output differs from the native"; ok=no; }
    [ "$err_n" = "$err_w" ] || { echo "$name: standard error differs from the native"; ok=no; }
    if [ "$ok" = yes ]; then
      echo "$name: ok (exit $rc_w)"
    else
      failed+=("$name")
      printf 'under Wine, out:\n%s\nerr:\n%s\n' "$out_w" "$err_w" | sed 's/^/    /'
      printf 'native, out:\n%s\nerr:\n%s\n' "$out_n" "$err_n" | sed 's/^/    /'
    fi
  done
  # Every file either host left, byte for byte the other's (the native FIFOs aside).
  local file
  for file in $( (ls "$native"; ls "$wine") | grep -v '\.fifo$' | sort -u); do
    cmp -s "$native/$file" "$wine/$file" ||
      { echo "$file: the native host's and Wine's differ (or only one has it)"; failed+=("$file"); }
  done
  if [ ${#failed[@]} -gt 0 ]; then
    echo "failed (${#failed[@]} of ${#host_input_cases[@]} cases and the files): ${failed[*]}"
    return 1
  fi
  echo "all ${#host_input_cases[@]} cases as expected and as the native host's"
}
